// The clipboard that the property-list dump appends to: the system's, once the widget library installs it, or
// an in-process one.
#include "prefs/ControlState.h"

namespace prefs {

namespace {

class ProcessClipboard : public TextClipboard
{
public:
    QString text() const override { return m_text; }
    void setText(const QString& text) override { m_text = text; }

private:
    QString m_text;
};

TextClipboard*& installed()
{
    static TextClipboard* board = nullptr;
    return board;
}

} // namespace

TextClipboard& clipboard()
{
    static ProcessClipboard own;
    return installed() ? *installed() : own;
}

void setClipboard(TextClipboard* board)
{
    installed() = board;
}

} // namespace prefs
