/*
 * Filters a terminal's byte stream through a small state machine and decodes what remains as
 * UTF-8. Bytes outside escape sequences pass through take(), which settles line endings, and then
 * reach the decoder in one piece per call. The escape state, the held carriage returns and the
 * partial character live in members, so one object must see a session's bytes in order; finish()
 * ends the stream.
 */
#include "kit/TerminalDecoder.h"

namespace kit {

namespace {

constexpr char Esc = '\x1b';
constexpr char Bel = '\x07';

bool isFinalByte(unsigned char c)
{
    // In ESC [ 3 1 m, the digits (0x33, 0x31) lie below this range and m (0x6d) ends the sequence.
    return c >= 0x40 && c <= 0x7e;
}

bool isIntermediateByte(unsigned char c)
{
    return c >= 0x20 && c <= 0x2f;
}

} // namespace

void TerminalDecoder::take(char byte, QByteArray& out)
{
    if (byte == '\r') {
        ++m_heldReturns;
        return;
    }
    // Carriage returns right before a line feed are the terminal's line ending; any others stand for themselves.
    if (byte != '\n')
        out.append(m_heldReturns, '\r');
    // CR CR LF holds two returns and drops both at the LF; in "a", CR, "b" the held one is written
    // before b.
    m_heldReturns = 0;
    out.append(byte);
}

QString TerminalDecoder::decode(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        switch (m_escape) {
        case Escape::None:
            if (byte == Esc)
                m_escape = Escape::Start;
            else
                take(byte, out);
            break;
        case Escape::Start:
            if (byte == '[')
                m_escape = Escape::Csi;
            else if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_')
                m_escape = Escape::String;
            else if (isIntermediateByte(c))
                m_escape = Escape::Intermediate;
            else if (byte == Esc)
                m_escape = Escape::Start;
            else if (c < 0x20) {
                // Not a sequence after all: the control character stands for itself.
                m_escape = Escape::None;
                take(byte, out);
            } else
                m_escape = Escape::None; // a two-byte sequence such as ESC = or ESC 7
            break;
        case Escape::Intermediate:
            // ESC ( B: the parenthesis (0x28) leads here and B ends it.
            if (!isIntermediateByte(c))
                m_escape = Escape::None;
            break;
        case Escape::Csi:
            if (isFinalByte(c))
                m_escape = Escape::None;
            else if (c < 0x20) {
                // A control character breaks the sequence off: ESC opens a new one, any other is
                // kept as text.
                m_escape = byte == Esc ? Escape::Start : Escape::None;
                if (byte != Esc)
                    take(byte, out);
            }
            break;
        case Escape::String:
            if (byte == Bel)
                m_escape = Escape::None;
            else if (byte == Esc)
                m_escape = Escape::StringEscape;
            break;
        case Escape::StringEscape:
            // Any other byte was part of the string, so skipping goes on.
            m_escape = byte == '\\' ? Escape::None : (byte == Esc ? Escape::StringEscape : Escape::String);
            break;
        }
    }
    return m_utf8.decode(out);
}

QString TerminalDecoder::finish()
{
    const QString text = m_heldReturns > 0 ? QString(m_heldReturns, QLatin1Char('\r')) : QString();
    m_heldReturns = 0;
    m_escape = Escape::None;
    m_utf8.resetState();
    return text;
}

} // namespace kit
