/*
 * Holds the state that the import, formulation and export code share, and gives it its start
 * values. The definitions only make the variables exist; init() then puts in the default formulas
 * and the empty element 0 that lists counted from 1 need, so it has to run before other code
 * indexes them. Workers report through this state as well: pbscaler passes row progress to the
 * progress fields, and Alert fills a single slot for the interface to show.
 */
#include "accounts/Module1.h"

#include "accounts/RowLoop.h"
#include "accounts/UsersModule.h"

#include <QCoreApplication>
#include <QThread>

namespace Module1 {

QStringList tline;
QString delim;
bool ignoreFirstLine = false;
bool IsXML = false;
bool isXxML = false;
bool DirectoryFileRows = false;
bool hasusers = false;
int ich = 0;
QString ImportedFileName;
QString ImportedShellPath;
// Also a hint for the custom word list: wordListEncoding turns to it only when the bytes show
// neither UTF-16 nor valid UTF-8.
QString importfileencoding;
QStringList sor;

int numofusers = 0;
QStringList studentID;
QList<std::shared_ptr<UClass>> Users;
StringMatrix ImportMatrix;
QStringList ImportedFields;
int icols = 0;

QString concformat;
QString casechange;
int urpt = 0;
int fd = 0;
bool oiu = false;
bool rh = false;
bool removeaccents = false;
QString ConcFormatS;
bool xoiu = false;
bool xrh = false;
bool removeAccentsShort = false;
bool xlc = false;
QString legalsnchars;
QString pwformulation;
bool oip = false;
bool lcap = false;
bool pwfun = false;
QStringList passwordpresets;
QString mpass;
QString FallbackMasterPassword = defaultFallbackMasterPassword();

QString defaultFallbackMasterPassword()
{
    return QStringLiteral("lintocre");
}

QStringList words;
int numofwords = 0;
QStringList WordsCustom;
// Readers must go by this count and not by the size of WordsCustom. ReadSourceTextCustom sets it
// to 0 first, appends words while other code may run at its yield points, and stores the count
// only at the end.
int numofwordsCustom = 0;

QString vchr9;
QString vchr10;
QString vchr13;

QString dupinfo;
kit::LogText appendreport;
bool cncld = false;
bool ThreadCancelled = false;
ProgressFields progress;
int pbvalue = 0;

// The gate sees each row, but the sheet's value is written only when the tenth changes: rows 10 to
// 19 give 1, and row 250 gives 25. A new run that starts at row 1 after one that ended at 25
// computes 0, which differs, and so sets the value back.
void pbscaler(int row)
{
    if (detail::rowGate)
        detail::rowGate(row);
    const int t = int(double(row) / 10.0);
    if (t != pbvalue) {
        pbvalue = t;
        progress.val = t;
    }
}
CheckBoxState DupNumberBox;
std::function<void()> DupNumberBoxChanged;

QString XShell;
QString XSharepoint;
bool DORURHomeShortname = false;
QString AFPURL;
QString DORURPath;
QString DORURDiskQuota;
QString DORURPicturePath;
QString CommentBatch;
QString DORURKeywords;
QString DORUREmail;
QString DORURWeblog;
QString DORURChatAIM;
QString DORURChatICQ;
QString DORURChatJabber;
QString DORURChatMSN;
QString DORURChatYahoo;
QString ASIPMADm;
bool DORURUseEmailasForward = false;
QString WinPath;
QString WinHD;
QString WinProfilePath;
QString WinLoginScript;
int GID = 0;
int GIDStart = 0;
double UIDStart = 0;
bool DORURExportGroups = false;
QString ComputerListNaming;

QString TextDelim;
QString DelimitedTextLineEnding;
QString DelimitedTextHeader;
QString ctheading;

QString TWGroup;
QString PupilCipherKey = defaultPupilCipherKey();

QString defaultPupilCipherKey()
{
    return QStringLiteral("quarnibel");
}

QString LDGroup;
QStringList CFInside;
QStringList CFGInside;

kit::FolderItem fim;
kit::FolderItem fimg;
kit::FolderItem sf;
kit::FolderItem df;

QStringList LabelNames;

bool openingWindow = false;
bool quitting = false;

AlertSlot alert;

void Alert(const QString& message, const QString& explanation, int icon, bool beep)
{
    // Cooperative workers run on the main thread and store directly; a call from another OS thread is handed to
    // the main thread, which stores it there, so the slot is only ever touched by one thread.
    if (QCoreApplication* app = QCoreApplication::instance(); app && QThread::currentThread() != app->thread()) {
        // The lambda holds copies of the texts because this call returns before the main thread
        // runs it. There Alert is entered again, finds itself on the right thread and fills the
        // slot. A caller on another thread must therefore not expect alert.pending to be set on
        // return.
        QMetaObject::invokeMethod(
            app, [message, explanation, icon, beep] { Alert(message, explanation, icon, beep); },
            Qt::QueuedConnection);
        return;
    }
    alert.pending = true;
    alert.message = message;
    alert.explanation = explanation;
    alert.icon = icon;
    alert.beep = beep;
}

void init()
{
    // One empty string, shared as the start value of the lists whose real entries begin at 1, so
    // that index 0 is valid from the start.
    const QStringList elementZero{QString()};

    tline = elementZero;
    delim.clear();
    ignoreFirstLine = false;
    IsXML = false;
    isXxML = false;
    DirectoryFileRows = false;
    hasusers = false;
    ich = 0;
    ImportedFileName.clear();
    ImportedShellPath.clear();
    importfileencoding.clear();
    sor = elementZero;

    numofusers = 0;
    UsersModule::init(); // also gives studentID its element 0
    Users.clear();
    // Until that event, code that walks the rows must start at 1 or test for null, since this
    // element has no record to read.
    Users.append(nullptr); // element 0 exists, empty until the open event fills it
    ImportMatrix = StringMatrix();
    ImportedFields = elementZero;
    icols = 0;

    // The same text the example menus compose from first part 0 ("<f0>"), separator 4 (a space)
    // and second part 2 ("<l0>").
    concformat = QStringLiteral("<f0> <l0>");
    casechange.clear();
    urpt = 0;
    fd = 0;
    oiu = false;
    rh = false;
    removeaccents = false;
    ConcFormatS = QStringLiteral("<f1><l0>");
    xoiu = false;
    xrh = false;
    removeAccentsShort = false;
    xlc = false;
    legalsnchars.clear();
    // Holds "<aw" and "<n", so FormulaNeedsMasterPassword is true for the default formula, and
    // CheckPassword refuses a master password of fewer than 3 characters until the formula is
    // changed.
    pwformulation = QStringLiteral("<aw><n2>");
    oip = false;
    lcap = false;
    pwfun = false;
    // Unlike the row lists, the presets count from 0, so an element 0 here would show up as an
    // empty preset.
    passwordpresets.clear();
    mpass.clear();
    FallbackMasterPassword = defaultFallbackMasterPassword();

    words = elementZero;
    numofwords = 0;
    WordsCustom = elementZero;
    numofwordsCustom = 0;

    vchr9.clear();
    vchr10.clear();
    vchr13.clear();

    dupinfo.clear();
    appendreport.clear();
    cncld = false;
    ThreadCancelled = false;
    progress = ProgressFields();
    DupNumberBox = CheckBoxState();

    XShell.clear();
    XSharepoint.clear();
    DORURHomeShortname = false;
    AFPURL.clear();
    DORURPath.clear();
    DORURDiskQuota.clear();
    DORURPicturePath.clear();
    CommentBatch.clear();
    DORURKeywords.clear();
    DORUREmail.clear();
    DORURWeblog.clear();
    DORURChatAIM.clear();
    DORURChatICQ.clear();
    DORURChatJabber.clear();
    DORURChatMSN.clear();
    DORURChatYahoo.clear();
    ASIPMADm.clear();
    DORURUseEmailasForward = false;
    WinPath.clear();
    WinHD.clear();
    WinProfilePath.clear();
    WinLoginScript.clear();
    GID = 0;
    GIDStart = 0;
    UIDStart = 0;
    DORURExportGroups = false;
    ComputerListNaming.clear();

    TextDelim.clear();
    DelimitedTextLineEnding.clear();
    DelimitedTextHeader.clear();
    ctheading.clear();

    TWGroup.clear();
    LDGroup.clear();
    PupilCipherKey = defaultPupilCipherKey();
    CFInside = elementZero;
    CFGInside = elementZero;

    fim = kit::FolderItem();
    fimg = kit::FolderItem();
    sf = kit::FolderItem();
    df = kit::FolderItem();

    LabelNames = QStringList(8, QString());

    openingWindow = false;
    quitting = false;
    // A fresh slot also drops an alert that was still waiting to be shown.
    alert = AlertSlot();
}

} // namespace Module1
