#pragma once

#include "optiontree/COptionTreeSpinnerButton.h"

// A row edited with a spinner. Every step is reported to the owner at once; Enter confirms
// typed text; Escape and leaving the spinner restore the text of the last report.
class COptionTreeItemSpinner : public COptionTreeSpinnerButton {
    Q_OBJECT

public:
    COptionTreeItemSpinner();

    // Makes the spinner a hidden child of the row list with the PGS options, the value and the
    // range (step 1). Refused without a grid or when done.
    bool Create(quint32 options, double value, double minimum, double maximum);
    bool IsInEdit() const { return m_inEdit; }

    void DrawValue(QPainter& painter, const QRect& valueRect) override;
    void OnActivate() override;
    void OnLayoutChanged() override;
    void OnRefresh() override;
    void OnEndEdit() override;
    void DestroyEditor() override;
    void OnUnselected() override;

protected:
    void OnSpinChanged(int flag, int key) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_inEdit = false;
};
