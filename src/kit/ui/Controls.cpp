#include "kit/ui/Controls.h"

#include <QVariant>

namespace kit {

void setControlIndex(QObject* control, int index)
{
    control->setProperty(kControlIndexProperty, index);
}

int controlIndex(const QObject* control)
{
    const QVariant v = control->property(kControlIndexProperty);
    return v.isValid() ? v.toInt() : -1;
}

QString TextArea::text() const
{
    QString t = toPlainText();
    t.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return t;
}

void TextArea::setText(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setPlainText(t);
}

void TextArea::appendText(const QString& text)
{
    setText(this->text() + text);
    moveCursor(QTextCursor::End);
}

ProgressWheel::ProgressWheel(QWidget* parent) : QProgressBar(parent)
{
    setRange(0, 0);
    setTextVisible(false);
}

Separator::Separator(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::HLine);
    setFrameShadow(QFrame::Sunken);
}

Rectangle::Rectangle(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
}

Timer::Timer(QObject* parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &Timer::fire);
}

void Timer::setMode(int mode)
{
    m_mode = mode;
    reset();
}

void Timer::setPeriod(int ms)
{
    m_timer.setInterval(ms);
    reset();
}

void Timer::reset()
{
    m_timer.stop();
    if (m_mode == 0)
        return;
    m_timer.setSingleShot(m_mode == 1);
    m_timer.start();
}

void Timer::fire()
{
    if (m_mode == 1)
        m_mode = 0;
    emit action();
}

} // namespace kit
