/*
 * Carries a helper program through a shell session to another computer and prepares it to run
 * there, as a state machine driven by that shell's output. begin must come first; then each call
 * of answer takes the output of the last command and returns a Turn with the next text to type or
 * with the way it ended. The steps are a probe, a private folder, batches of base64 lines, a
 * SHA-256 check and a trial run. They end in Ready, in Failed, or in ShellForm, where the work
 * does without the helper. m_folder, m_package and m_next carry the progress from turn to turn.
 */
#include "tools/permissions/FarHelper.h"

#include "kit/Shell.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <sys/utsname.h>
#include <zlib.h>

namespace permissionstool {

namespace {

QString words(const QString& output)
{
    // Lines are separated by carriage returns, and the last one is taken as the prompt. "head:
    // write error", a carriage return and "host$ " give "head: write error"; a prompt alone gives
    // an empty string, which the Sending state reads as success.
    QStringList lines = output.split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        lines.removeLast(); // the prompt
    return lines.join(QLatin1Char(' ')).simplified();
}

bool plainPath(const QString& path)
{
    // The name must match the mktemp template in folderCommand. Control characters are refused
    // because the path is typed into later commands, where a terminal can act on them as keys
    // before the shell sees its quotes.
    if (!path.startsWith(QLatin1Char('/')) || !path.contains(QLatin1String("/kavrelund-helper.")))
        return false;
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

} // namespace

QString localSystem()
{
    utsname names{};
    if (::uname(&names) != 0)
        return QString();
    // Has the form that uname -sm prints, such as "Linux x86_64", so that answer can compare the
    // two texts directly. It is empty when uname fails.
    return QString::fromLocal8Bit(names.sysname) + QLatin1Char(' ') + QString::fromLocal8Bit(names.machine);
}

QByteArray gzipped(const QByteArray& data)
{
    // zlib writes the gzip member itself (header, deflate data, CRC-32 and length) with a window of 15 + 16.
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    // deflateBound gives the largest size the result can have, so a single deflate call with
    // Z_FINISH can complete; the buffer is cut to the real length afterwards.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    // The cast only satisfies the type of next_in; deflate reads the input and does not write to
    // it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return done ? out : QByteArray();
}

// Keeps the last packed helper, so that repeated transfers of an unchanged file need no new
// compression. The reference leads to the one static package, which a later call with another key
// fills anew.
const HelperPackage& packedHelper(const QString& path)
{
    static QString packedKey;
    static HelperPackage package;
    const QFileInfo info(path);
    // Size and modification time stand beside the path, so a helper replaced under the same name
    // is packed again.
    const QString key = path + QLatin1Char('|') + QString::number(info.size()) + QLatin1Char('|') +
                        QString::number(info.lastModified().toMSecsSinceEpoch());
    if (key == packedKey)
        return package;
    package = HelperPackage();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        package.error = QStringLiteral("this computer's copy cannot be read: ") + file.errorString();
        // Without a key the next call tries the file again instead of returning the stored error.
        packedKey.clear();
        return package;
    }
    const QByteArray program = file.readAll();
    package.sha256 = QCryptographicHash::hash(program, QCryptographicHash::Sha256).toHex();
    // Compression shortens the transfer, and base64 leaves only printable characters to pass
    // through the terminal. The hash above is taken from the unpacked program, because
    // checkCommand hashes the file after decoding it.
    const QByteArray text = gzipped(program).toBase64();
    for (qsizetype at = 0; at < text.size(); at += FarHelper::LineLength)
        package.lines.append(QString::fromLatin1(text.mid(at, FarHelper::LineLength)));
    packedKey = key;
    return package;
}

void FarHelper::begin(const QString& localHelper, const QString& frame, const QString& address)
{
    reset();
    m_local = localHelper;
    m_frame = frame;
    m_address = address;
    // The first answer after this takes whatever the new shell printed and only sends the probe.
    m_state = State::Shell;
}

void FarHelper::reset()
{
    m_state = State::Idle;
    m_folder.clear();
    m_helperWord.clear();
    m_package = nullptr;
    m_next = 0;
}

QString FarHelper::probeCommand() const
{
    // The frame is printed before and after the results, so framed can cut them out from
    // greetings, echo and prompt. The loop names each tool that the far shell does not find.
    const QString mark = QStringLiteral("printf '%s\\n' ") + kit::shellQuote(m_frame);
    return mark +
           QStringLiteral("; uname -sm; for t in mktemp base64 gzip sha256sum head stty chmod rm; do command "
                          "-v \"$t\" >/dev/null || printf 'missing %s\\n' \"$t\"; done; ") +
           mark;
}

// The frame is printed only if every step from mktemp on succeeded; otherwise answer finds no
// folder. The number stored in the file "shell" lets a later run see whether the owner still
// lives. The trap on HUP and TERM calls exit, which in turn sets off the removal.
QString FarHelper::folderCommand() const
{
    // A folder left by a run of this user's that was killed (its shell no longer runs) goes first; then a new one,
    // removed by the far shell when it exits or hangs up. Echo goes off for the transfer.
    return QStringLiteral("for o in \"${TMPDIR:-/tmp}\"/kavrelund-helper.*; do [ -d \"$o\" ] && [ ! -h \"$o\" ] && "
                          "[ -O \"$o\" ] && [ -f \"$o/shell\" ] && ! kill -0 \"$(cat \"$o/shell\")\" 2>/dev/null && "
                          "rm -rf -- \"$o\"; done; kavh=$(mktemp -d \"${TMPDIR:-/tmp}/kavrelund-helper.XXXXXXXXXX\") "
                          "&& trap 'rm -rf -- \"$kavh\"' EXIT && trap exit HUP TERM && echo $$ > \"$kavh/shell\" && "
                          "stty -echo && printf '%s\\n' ") +
           kit::shellQuote(m_frame) + QStringLiteral(" \"$kavh\" ") + kit::shellQuote(m_frame);
}

QString FarHelper::batchCommand(int lines) const
{
    // Each batch is appended, so the batches must go out in order.
    return QStringLiteral("head -n %1 >> ").arg(lines) + kit::shellQuote(m_folder + QStringLiteral("/helper.b64"));
}

QString FarHelper::checkCommand() const
{
    const QString mark = QStringLiteral("printf '%s\\n' ") + kit::shellQuote(m_frame);
    // Echo comes back on before anything else. Decoding stands ahead of the first frame, so
    // complaints from base64 or gzip stay out of the framed part, which holds just the checksum
    // line.
    return QStringLiteral("stty echo; base64 -d < ") + kit::shellQuote(m_folder + QStringLiteral("/helper.b64")) +
           QStringLiteral(" | gzip -dc > ") + kit::shellQuote(m_folder + QStringLiteral("/kav-safeop")) +
           QStringLiteral("; ") + mark + QStringLiteral("; sha256sum < ") +
           kit::shellQuote(m_folder + QStringLiteral("/kav-safeop")) + QStringLiteral("; ") + mark;
}

QString FarHelper::tryCommand() const
{
    // The helper runs once without arguments and its output is dropped; only its exit status
    // appears between the frames. If rm or chmod fails, no frame is printed and answer finds no
    // number.
    const QString helper = kit::shellQuote(m_folder + QStringLiteral("/kav-safeop"));
    return QStringLiteral("rm -f -- ") + kit::shellQuote(m_folder + QStringLiteral("/helper.b64")) +
           QStringLiteral(" && chmod 700 -- ") + helper + QStringLiteral(" && { ") + helper +
           QStringLiteral(" >/dev/null 2>&1; printf '%s\\n' ") + kit::shellQuote(m_frame) + QStringLiteral(" \"$?\" ") +
           kit::shellQuote(m_frame) + QStringLiteral("; }");
}

QStringList FarHelper::framed(const QString& output) const
{
    const QStringList lines = output.split(QLatin1Char('\r'));
    // Whole lines are compared, so an echoed command that merely contains the frame does not
    // count. With the lines x, F, a, b, F and the frame F, first is 1 and last is 4, and mid(2, 2)
    // returns a and b. A missing frame gives an empty list.
    const qsizetype first = lines.indexOf(m_frame);
    const qsizetype last = first < 0 ? -1 : lines.indexOf(m_frame, first + 1);
    return last < 0 ? QStringList() : lines.mid(first + 1, last - first - 1);
}

// Ends the transfer without an alert, for a computer that cannot take or run the helper. failed is
// for a transfer that went wrong once lines were being sent.
FarHelper::Turn FarHelper::shellForm(const QString& why)
{
    m_state = State::Done;
    m_helperWord.clear();
    Turn turn;
    turn.outcome = Outcome::ShellForm;
    turn.log = QStringLiteral("kav-safeop was not sent to ") + m_address + QStringLiteral(" (") + why +
               QStringLiteral("): its steps use that computer's own chown, chmod and find in folders entered and "
                              "checked, and leave a file of several names that is root's or another account's as it "
                              "is.");
    return turn;
}

FarHelper::Turn FarHelper::failed(const QString& explanation)
{
    m_state = State::Done;
    m_helperWord.clear();
    Turn turn;
    turn.outcome = Outcome::Failed;
    turn.alert = QStringLiteral("kav-safeop could not be sent to ") + m_address + QLatin1Char('.');
    turn.explanation = explanation + QStringLiteral(" Nothing was changed.");
    return turn;
}

FarHelper::Turn FarHelper::nextBatch()
{
    Turn turn;
    // Rounds up, so a partly filled last batch counts. If BatchLines were 20, 45 lines would make
    // (45 + 19) / 20 = 3 batches; sent below would go 1, 2, 3 as m_next reaches 20, 40 and 45.
    turn.total = int((m_package->lines.size() + BatchLines - 1) / BatchLines);
    const QStringList batch = m_package->lines.mid(m_next, BatchLines);
    // head stops after exactly its lines: the terminal hands them over one line per read.
    turn.text = batchCommand(int(batch.size())) + QLatin1Char('\n') + batch.join(QLatin1Char('\n'));
    m_next += int(batch.size());
    turn.sent = int((m_next + BatchLines - 1) / BatchLines);
    return turn;
}

FarHelper::Turn FarHelper::answer(const QString& output)
{
    Turn turn;
    switch (m_state) {
    case State::Idle:
    case State::Done:
        return turn;
    case State::Shell:
        m_state = State::Probe;
        turn.text = probeCommand();
        return turn;
    case State::Probe: {
        const QStringList lines = framed(output);
        if (lines.isEmpty())
            return shellForm(QStringLiteral("it did not say which system it runs"));
        const QString far = lines.first().trimmed();
        const QString here = localSystem();
        // The helper is this computer's own binary, so both the system and the machine type must
        // match exactly.
        if (far != here)
            return shellForm(QStringLiteral("its system is \"") + far + QStringLiteral("\", this computer's \"") +
                             here + QLatin1Char('"'));
        QStringList missing;
        for (const QString& line : lines.mid(1)) {
            // "missing " has eight characters, so mid(8) leaves the name of the tool.
            if (line.startsWith(QLatin1String("missing ")))
                missing.append(line.mid(8).trimmed());
        }
        if (!missing.isEmpty())
            return shellForm(QStringLiteral("it has no ") + missing.join(QStringLiteral(", ")));
        m_package = &packedHelper(m_local);
        // No lines without an error can also mean that compression failed, since gzipped then
        // returns nothing.
        if (!m_package->error.isEmpty() || m_package->lines.isEmpty())
            return shellForm(m_package->error.isEmpty() ? QStringLiteral("this computer's copy is empty")
                                                        : m_package->error);
        m_state = State::Folder;
        turn.text = folderCommand();
        return turn;
    }
    case State::Folder: {
        // value(0) is empty when the frames are absent, and plainPath refuses that because it does
        // not begin with a slash.
        const QString folder = framed(output).value(0);
        if (!plainPath(folder))
            return shellForm(QStringLiteral("no private folder could be made there"));
        m_folder = folder;
        m_state = State::Sending;
        return nextBatch();
    }
    case State::Sending:
        // With echo off, a batch that went in says nothing: anything but the prompt is a complaint.
        if (!words(output).isEmpty())
            return failed(QStringLiteral("Writing it there failed: ") + words(output));
        if (m_next < m_package->lines.size())
            return nextBatch();
        m_state = State::Check;
        turn.text = checkCommand();
        return turn;
    case State::Check: {
        // sha256sum prints the 64 hexadecimal digits first and then a name, which is cut off here.
        const QString sum = framed(output).value(0).left(64);
        if (sum.toLatin1() != m_package->sha256)
            return failed(QStringLiteral("The copy that arrived differs from this computer's (SHA-256 ") +
                          (sum.isEmpty() ? QStringLiteral("none") : sum) + QStringLiteral(", not ") +
                          QString::fromLatin1(m_package->sha256) + QStringLiteral(")."));
        m_state = State::Try;
        turn.text = tryCommand();
        return turn;
    }
    case State::Try: {
        bool number = false;
        const int status = framed(output).value(0).toInt(&number);
        // A shell reports 126 for a file it cannot execute, 127 for one not found and 128 or more
        // for an end by a signal. Other values, even nonzero ones, show that the program started
        // and ended by itself.
        if (!number || status == 126 || status == 127 || status >= 128)
            return shellForm(QStringLiteral("it cannot run there"));
        m_state = State::Done;
        // Set only after the trial run, and already quoted for use in a command line; reset,
        // shellForm and failed clear it.
        m_helperWord = kit::shellQuote(m_folder + QStringLiteral("/kav-safeop"));
        turn.outcome = Outcome::Ready;
        turn.log = QStringLiteral("kav-safeop was sent to ") + m_address +
                   QStringLiteral(": its steps walk the users' folders by descriptors, as on this computer.");
        return turn;
    }
    }
    return turn;
}

} // namespace permissionstool
