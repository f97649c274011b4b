#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

namespace kit {

// Turns the bytes a terminal session writes into the text its readers match against: escape sequences (colours,
// titles, cursor movement, bracketed-paste switches) are removed, the terminal's line ending CR LF (and the CR CR LF
// of a program that writes CR LF itself) becomes one LF, and the rest is decoded as UTF-8. A sequence, a line
// ending or a character that arrives split between two reads is held back until its rest arrives, so the text is
// the same however the bytes were cut.
class TerminalDecoder
{
public:
    QString decode(const QByteArray& bytes);
    // At the end of the session: what was held back. Carriage returns not followed by a line feed are kept; an
    // unfinished escape sequence or character is dropped.
    QString finish();

private:
    enum class Escape {
        None,
        Start,        // after ESC
        Intermediate, // ESC followed by bytes 0x20-0x2F, waiting for the final byte
        Csi,          // ESC [ ... waiting for the final byte
        String,       // ESC ] (and the other string openers) ... waiting for BEL or ESC backslash
        StringEscape, // an ESC inside a string: a backslash ends the string
    };

    // Adds one byte that belongs to the text (no escape sequence) to out, holding carriage returns back.
    void take(char byte, QByteArray& out);

    Escape m_escape = Escape::None;
    int m_heldReturns = 0;
    QStringDecoder m_utf8{QStringDecoder::Utf8};
};

} // namespace kit
