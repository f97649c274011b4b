#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The helper sent to the far computer of a run over ssh, so that root's steps there walk users' folders by
// descriptors just as they do on this computer, never with that computer's own chmod or chown on names a user can
// swap.
//
// Once the far shell prompts, the run asks that computer for its system (uname -sm) and for the tools the transfer
// needs. Where the system is this computer's, the static kav-safeop goes over the terminal: gzip'ed, base64'ed into
// lines far shorter than the terminal's 4,095-byte line limit (nothing in them is a control character, nor the "~"
// that ssh reads as its escape), typed with echo off in batches that head reads into a private folder that mktemp -d
// makes (mode 700) and the far shell removes when it exits; each batch ends at a prompt, which moves the progress. It
// is decoded there and made executable only when its SHA-256 is this copy's. Where the system differs or a tool is
// missing, the run keeps the shell form of its steps and says so in one log line.
namespace permissionstool {

// This computer's system as uname -sm prints it ("Linux x86_64").
QString localSystem();

// The helper as it is sent: its gzip stream in base64 lines, and the SHA-256 of the program itself (hex).
struct HelperPackage
{
    QStringList lines;
    QByteArray sha256;
    QString error; // why the helper cannot be sent (it cannot be read); empty when lines hold it
};
// The package of the program at path (read and packed once per path, size and time).
const HelperPackage& packedHelper(const QString& path);

// The gzip stream (RFC 1952) of data.
QByteArray gzipped(const QByteArray& data);

class FarHelper
{
public:
    enum class Outcome {
        Type,      // type the text and wait for the next prompt
        Ready,     // the far helper is in place: the steps name helperWord()
        ShellForm, // no helper there: the steps keep the shell form; log says why
        Failed,    // the transfer failed: the run ends with alert, changing nothing
    };
    struct Turn
    {
        Outcome outcome = Outcome::Type;
        QString text;  // the lines to type, separated by line feeds
        QString log;   // the log line of Ready and ShellForm
        QString alert; // the message and explanation of Failed
        QString explanation;
        int sent = 0; // the batches typed so far, of total
        int total = 0;
    };

    // Batches of base64 lines, each typed behind its command in one go; a full terminal queue only holds the
    // typing back until the far side has read what came before.
    static constexpr int LineLength = 76;
    static constexpr int BatchLines = 540;

    // Begins the phase for the helper at localHelper: the first command is typed at the far shell's first prompt.
    // frame is the run's own line that the far side prints around each answer.
    void begin(const QString& localHelper, const QString& frame, const QString& address);
    bool active() const { return m_state != State::Idle && m_state != State::Done; }
    // The far shell prompted; output is what it printed since the last command.
    Turn answer(const QString& output);
    // The far helper's absolute path as a shell word, once it is in place; empty otherwise.
    QString helperWord() const { return m_helperWord; }
    void reset();

    // The commands of the phase, as the far shell gets them.
    QString probeCommand() const;
    QString folderCommand() const;
    QString batchCommand(int lines) const;
    QString checkCommand() const;
    QString tryCommand() const;

private:
    enum class State { Idle, Shell, Probe, Folder, Sending, Check, Try, Done };

    // The lines between the two frame lines of output; none when the frame does not appear twice.
    QStringList framed(const QString& output) const;
    Turn nextBatch();
    Turn shellForm(const QString& why);
    Turn failed(const QString& explanation);

    State m_state = State::Idle;
    QString m_local;
    QString m_frame;
    QString m_address;
    QString m_folder; // the far folder, as mktemp -d printed it
    QString m_helperWord;
    const HelperPackage* m_package = nullptr;
    int m_next = 0; // the next line of the package to type
};

} // namespace permissionstool
