/*
 * Implements the spinner widget: a line edit on the left, two painted arrow buttons in the
 * rightmost 17 pixels, and value stepping with auto-repeat. CreateSpinnerWindow must run first;
 * until it does, GetValue reads 0, SetValue does nothing and paintEvent draws nothing. A button
 * press steps once and starts one repeat timer, whose ticks keep stepping with a growing step
 * until release or until the pointer leaves that button. Each step rewrites the field's text and
 * posts PGM_SPINCHANGED to itself, and event() routes every spin message, whether from the field
 * or from itself, to stepping, repainting or the subclass's OnSpinChanged.
 */
#include "optiontree/COptionTreeSpinnerButton.h"

#include "optiontree/COptionTree.h"
#include "optiontree/COptionTreeSpinMessage.h"
#include "optiontree/OptionTreeColors.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOption>
#include <qdrawutil.h>

#include <charconv>
#include <cmath>

namespace {

constexpr int kButtonWidth = 17;

// The repeat period from the platform's keyboard repeat rate, when it tells one.
int RepeatPeriodFromPlatform() {
    // The hint is in repeats per second: a rate of 30 gives a 33 ms period, rates above 1000 are
    // held to 1 ms, and 0 or less falls back to 200 ms.
    const int rate = QGuiApplication::styleHints()->keyboardAutoRepeatRate();
    return rate > 0 ? std::max(1, 1000 / rate) : 200;
}

} // namespace

COptionTreeSpinnerButton::COptionTreeSpinnerButton()
    : m_edit(*this), m_repeatPeriod(RepeatPeriodFromPlatform()) {
    SetItemType(PGIT_SPINNER);
    // A click on the buttons must not take the keyboard focus away from the spinner.
    setFocusPolicy(Qt::ClickFocus);
    // With this attribute Qt does not clear the background before a paint, so paintEvent fills the
    // whole rectangle itself before drawing the buttons.
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
}

COptionTreeSpinnerButton::~COptionTreeSpinnerButton() {
    StopRepeat();
}

bool COptionTreeSpinnerButton::CreateSpinnerWindow(quint32 options, double value, double minimum,
                                                   double maximum) {
    // A second call, or one made before the item belongs to a tree, leaves the existing window and
    // settings untouched.
    if (!GetTree() || m_windowCreated) {
        return false;
    }
    setObjectName(QStringLiteral("editor%1").arg(GetItemData()));
    // This flag is set before SetValue, which writes no text while the window is not created.
    m_windowCreated = true;
    m_edit.setCursorPosition(0);
    PlaceEdit();
    m_options = options;
    m_edit.setReadOnly(!(options & PGS_USEREDIT)); // typed characters count only with it
    SetRange(minimum, maximum, 1.0);
    SetValue(value);
    // Setting the owner is what lets paintEvent draw from now on.
    m_owner = GetTree();
    PlaceOnValueRect(*this);
    hide();
    return true;
}

void COptionTreeSpinnerButton::DestroySpinnerWindow() {
    // Stopping the repeat first keeps a pending timer tick from stepping a detached window; with
    // the flag cleared the window can be created again.
    StopRepeat();
    hide();
    setParent(nullptr);
    m_windowCreated = false;
    m_owner = nullptr;
}

void COptionTreeSpinnerButton::PlaceEdit() {
    // The field takes all but the button strip; a widget narrower than 17 pixels gives it a width
    // of 0 instead of a negative one.
    m_edit.setGeometry(0, 0, std::max(0, width() - kButtonWidth), height());
    m_edit.show();
}

void COptionTreeSpinnerButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceEdit();
}

void COptionTreeSpinnerButton::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    PlaceEdit();
}

void COptionTreeSpinnerButton::SetRange(double minimum, double maximum, double step) {
    m_minimum = minimum;
    m_maximum = maximum;
    m_step = step;
}

bool COptionTreeSpinnerButton::IsSafeFormat(const QString& format) {
    // Literal text (with %% for a percent sign) around one conversion of a double, with at
    // most two digits of width and of precision.
    static const QRegularExpression pattern(
        QStringLiteral("^(?:[^%]|%%)*%[-+ #0]*[0-9]{0,2}(?:\\.[0-9]{0,2})?l?[eEfgG](?:[^%]|%%)*$"));
    return pattern.match(format).hasMatch();
}

bool COptionTreeSpinnerButton::SetFormat(const QString& format) {
    if (!IsSafeFormat(format)) {
        return false;
    }
    m_format = format;
    return true;
}

// Skips leading whitespace and one '+', since from_chars takes only a '-' sign. "  +12.5 mm" reads
// 12.5; "+-3", "abc" and "" read 0, and trailing text is ignored.
double COptionTreeSpinnerButton::ParseLeadingNumber(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    while (begin != end && (*begin == ' ' || (*begin >= '\t' && *begin <= '\r'))) {
        ++begin;
    }
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin != end && (*begin == '-' || *begin == '+')) {
            return 0.0;
        }
    }
    double value = 0.0;
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    return result.ec == std::errc() ? value : 0.0;
}

double COptionTreeSpinnerButton::GetValue() const {
    return m_windowCreated ? ParseLeadingNumber(m_edit.text()) : 0.0;
}

void COptionTreeSpinnerButton::SetValue(double value) {
    if (m_windowCreated) {
        // m_format only ever holds the default or a string IsSafeFormat accepted, so its single
        // conversion consumes value: 42.0 with "%0.4f" gives "42.0000".
        m_edit.setText(QString::asprintf(m_format.toUtf8().constData(), value));
    }
}

QString COptionTreeSpinnerButton::GetEditText() const {
    return m_windowCreated ? m_edit.text() : QString();
}

double COptionTreeSpinnerButton::EffectiveStep() const {
    // Grows with the repeat count: 1x at 0, about 2.16x at 10, 16.6x at 50.
    const double k = m_repeatCount;
    return m_step * std::pow(10.0, k / (10.0 * std::log(k + 10.0)));
}

void COptionTreeSpinnerButton::StepUp() {
    const double value = GetValue();
    const double step = EffectiveStep();
    double result = 0.0;
    if (m_options & PGS_WRAP) {
        // Without wrap the result is clamped, so with maximum 100, step 1 and value 99.5 it
        // becomes 100; with wrap it jumps to the minimum instead.
        result = value + step > m_maximum ? m_minimum : value + step;
    } else {
        result = value + step <= m_maximum ? value + step : m_maximum;
    }
    SetValue(result);
    PostSpinMessage(PGM_SPINCHANGED, 1, 0);
    update();
}

void COptionTreeSpinnerButton::StepDown() {
    const double value = GetValue();
    const double step = EffectiveStep();
    double result = 0.0;
    if (m_options & PGS_WRAP) {
        // Mirrors StepUp: below the minimum it wraps to the maximum, or is clamped to the minimum
        // without wrap.
        result = value - step < m_minimum ? m_maximum : value - step;
    } else {
        result = value - step >= m_minimum ? value - step : m_minimum;
    }
    SetValue(result);
    PostSpinMessage(PGM_SPINCHANGED, 1, 0);
    update();
}

QRect COptionTreeSpinnerButton::GetUpRect() const {
    // The up button is the top half, 15 pixels wide; the down button gets the remainder, so a
    // height of 21 gives up 10 and down 11 pixels starting at row 10.
    return QRect(width() - kButtonWidth, 0, kButtonWidth - 2, height() / 2);
}

QRect COptionTreeSpinnerButton::GetDownRect() const {
    const int half = height() / 2;
    return QRect(width() - kButtonWidth, half, kButtonWidth - 2, height() - half);
}

void COptionTreeSpinnerButton::PostSpinMessage(int message, int wParam, int lParam) {
    // A posted message is handled after the current event returns, while SendSpinMessage below is
    // handled before it returns.
    QCoreApplication::postEvent(this, new COptionTreeSpinMessage(message, wParam, lParam));
}

void COptionTreeSpinnerButton::SendSpinMessage(int message, int wParam, int lParam) {
    COptionTreeSpinMessage spinMessage(message, wParam, lParam);
    QCoreApplication::sendEvent(this, &spinMessage);
}

bool COptionTreeSpinnerButton::event(QEvent* event) {
    const int message = COptionTreeSpinMessage::MessageOf(event->type());
    if (!message) {
        return QWidget::event(event);
    }
    // MessageOf returned non-zero, so the type lies in the PGM range and the event is a
    // COptionTreeSpinMessage.
    const auto* spinMessage = static_cast<const COptionTreeSpinMessage*>(event);
    EventScope scope(*this);
    switch (message) {
    case PGM_SPINCHANGED:
        OnSpinChanged(spinMessage->WParam(), spinMessage->LParam());
        break;
    case PGM_SPINREDRAW:
        update();
        break;
    case PGM_SPINUP:
        StepUp();
        break;
    case PGM_SPINDOWN:
        StepDown();
        break;
    case PGM_SPINENDEDIT:
        // The end of an edit is turned into a later PGM_SPINCHANGED with flag 0, carrying the key
        // in lParam on to OnSpinChanged.
        PostSpinMessage(PGM_SPINCHANGED, 0, spinMessage->LParam());
        break;
    default:
        break;
    }
    return true;
}

void COptionTreeSpinnerButton::StartRepeatTimer(int interval) {
    // Killing the running timer first keeps at most one repeat timer alive, so m_timerId always
    // names the only one.
    if (m_timerId) {
        killTimer(m_timerId);
    }
    m_timerId = startTimer(interval);
    m_timerInterval = interval;
}

void COptionTreeSpinnerButton::StopRepeat() {
    if (m_timerId) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
    // Resetting the count makes the next press start again from the base step, and clearing the
    // flags makes the buttons paint raised.
    m_repeatCount = 0;
    m_upPressed = false;
    m_downPressed = false;
}

void COptionTreeSpinnerButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    const QPoint point = event->position().toPoint();
    m_upPressed = false;
    m_downPressed = false;
    m_pressPoint = point;
    if (GetUpRect().contains(point)) {
        m_upPressed = true;
        StepUp();
    } else if (GetDownRect().contains(point)) {
        m_downPressed = true;
        StepDown();
    }
    update();
    m_firstTick = true;
    m_repeatCount = 0;
    // The timer starts even when the press hit neither button; its ticks then only repaint until
    // release. The first tick comes after the initial delay, 500 ms by default.
    StartRepeatTimer(m_initialDelay);
}

void COptionTreeSpinnerButton::OnTimer(int timerId) {
    if (timerId != kRepeatTimerId) {
        return;
    }
    if (m_firstTick) {
        // The first tick switches to the repeat period, giving one tick after 500 ms and then one
        // every period.
        StartRepeatTimer(m_repeatPeriod);
        m_firstTick = false;
    }
    m_upPressed = false;
    m_downPressed = false;
    // Ticks test the press point, not the current pointer; mouseMoveEvent ends the repeat once the
    // pointer leaves the pressed button.
    if (GetUpRect().contains(m_pressPoint)) {
        m_upPressed = true;
        StepUp();
    } else if (GetDownRect().contains(m_pressPoint)) {
        m_downPressed = true;
        StepDown();
    } else {
        update();
    }
    // The growing count enlarges EffectiveStep on each following tick.
    ++m_repeatCount;
}

void COptionTreeSpinnerButton::timerEvent(QTimerEvent* event) {
    if (m_timerId && event->timerId() == m_timerId) {
        // Whatever Qt id the timer got, OnTimer sees it as kRepeatTimerId.
        OnTimer(kRepeatTimerId);
    } else {
        QWidget::timerEvent(event);
    }
}

void COptionTreeSpinnerButton::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    const QPoint point = event->position().toPoint();
    // Leaving the pressed button ends the repeat for this press; moving back onto it does not
    // restart it.
    if ((m_upPressed && !GetUpRect().contains(point)) ||
        (m_downPressed && !GetDownRect().contains(point))) {
        StopRepeat();
        update();
    }
}

void COptionTreeSpinnerButton::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    StopRepeat();
    update();
}

void COptionTreeSpinnerButton::paintEvent(QPaintEvent*) {
    if (!m_owner) {
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), OptionTreeSysColor(SysColor::ButtonFace));
    const bool wrap = m_options & PGS_WRAP;
    const double value = GetValue();
    const auto drawButton = [&](const QRect& button, bool pressed, bool greyed,
                                QStyle::PrimitiveElement arrow) {
        const bool sunken = pressed && !greyed;
        // A pressed button is drawn sunken and its arrow moves 1 pixel down and right, unless the
        // button is greyed.
        qDrawWinButton(&painter, button, palette(), sunken);
        QStyleOption option;
        option.initFrom(this);
        option.rect = button.adjusted(3, 2, -3, -2).translated(sunken ? 1 : 0, sunken ? 1 : 0);
        option.state = greyed ? QStyle::State_None : QStyle::State_Enabled;
        option.palette.setCurrentColorGroup(greyed ? QPalette::Disabled : QPalette::Active);
        style()->drawPrimitive(arrow, &option, &painter, this);
    };
    // Without wrap, a button is greyed once the value reaches its limit, because a further step
    // would only clamp.
    drawButton(GetUpRect(), m_upPressed, !wrap && value >= m_maximum, QStyle::PE_IndicatorArrowUp);
    drawButton(GetDownRect(), m_downPressed, !wrap && value <= m_minimum,
               QStyle::PE_IndicatorArrowDown);
}
