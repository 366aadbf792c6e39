#pragma once

#include "optiontree/COptionTreeItem.h"
#include "optiontree/COptionTreeSpinnerEdit.h"

#include <QWidget>

// The spinner window: a text field with up and down buttons, the stepping arithmetic and the
// buttons' auto-repeat. The item class on top of it decides what a step means to the grid.
class COptionTreeSpinnerButton : public QWidget, public COptionTreeItem {
    Q_OBJECT

public:
    // The id of the auto-repeat timer, as OnTimer sees it.
    static constexpr int kRepeatTimerId = 1000;

    COptionTreeSpinnerButton();
    ~COptionTreeSpinnerButton() override;

    void SetRange(double minimum, double maximum, double step);
    double GetMinimum() const { return m_minimum; }
    double GetMaximum() const { return m_maximum; }
    double GetStep() const { return m_step; }
    // A printf format with exactly one floating-point conversion. Anything else (which would
    // read a value that is not there) is refused and the previous format stays.
    bool SetFormat(const QString& format);
    const QString& GetFormat() const { return m_format; }
    quint32 GetSpinnerOptions() const { return m_options; }

    // The leading number of the text (0 when there is none or the window does not exist).
    double GetValue() const;
    void SetValue(double value);
    QString GetEditText() const;
    COptionTreeSpinnerEdit& GetEdit() { return m_edit; }
    bool IsWindowCreated() const { return m_windowCreated; }

    // One step up or down from the current text, with the step grown by the repeat count.
    void StepUp();
    void StepDown();
    int GetRepeatCount() const { return m_repeatCount; }
    bool IsUpPressed() const { return m_upPressed; }
    bool IsDownPressed() const { return m_downPressed; }
    QRect GetUpRect() const;
    QRect GetDownRect() const;
    int GetInitialDelay() const { return m_initialDelay; }
    int GetRepeatPeriod() const { return m_repeatPeriod; }
    // Interval of the running auto-repeat timer in ms, 0 when it does not run.
    int GetRepeatTimerInterval() const { return m_timerId ? m_timerInterval : 0; }
    // The auto-repeat timer's tick.
    void OnTimer(int timerId);

    void PostSpinMessage(int message, int wParam, int lParam);
    void SendSpinMessage(int message, int wParam, int lParam);

    // The leading number of text, read like the C library reads a double.
    static double ParseLeadingNumber(const QString& text);
    static bool IsSafeFormat(const QString& format);

protected:
    // Makes the spinner window (with its field) a hidden child of the row list.
    bool CreateSpinnerWindow(quint32 options, double value, double minimum, double maximum);
    void DestroySpinnerWindow();
    // Handles PGM_SPINCHANGED: flag 1 after a step, 0 when the field ends with key.
    virtual void OnSpinChanged(int flag, int key) = 0;

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    double EffectiveStep() const;
    void PlaceEdit();
    void StartRepeatTimer(int interval);
    void StopRepeat();

    COptionTree* m_owner = nullptr;
    double m_maximum = 100.0;
    double m_minimum = 0.0;
    double m_step = 1.0;
    bool m_downPressed = false;
    bool m_upPressed = false;
    QPoint m_pressPoint;
    bool m_firstTick = false;
    COptionTreeSpinnerEdit m_edit;
    int m_initialDelay = 500;
    int m_repeatPeriod = 200;
    quint32 m_options = 0;
    QString m_format = QStringLiteral("%0.4f");
    int m_repeatCount = 0;
    bool m_windowCreated = false;
    int m_timerId = 0;
    int m_timerInterval = 0;
};
