#include "accounts/Module1.h"

namespace Module1 {

QString vchr9;
QString vchr10;
QString vchr13;
QString legalsnchars;
QList<std::shared_ptr<UClass>> Users;
int numofusers = 0;
int GID = 0;
int GIDStart = 0;
bool DORURHomeShortname = false;
double UIDStart = 0;
QString delim;
QString dupinfo;
QString appendreport;
bool openingWindow = false;
bool quitting = false;
QStringList words;
int numofwords = 0;
AlertSlot alert;

void Alert(const QString& message, const QString& explanation, int icon, bool beep)
{
    alert.pending = true;
    alert.message = message;
    alert.explanation = explanation;
    alert.icon = icon;
    alert.beep = beep;
}

void init()
{
    vchr9.clear();
    vchr10.clear();
    vchr13.clear();
    legalsnchars.clear();
    Users.clear();
    Users.append(nullptr); // element 0 exists, empty until the open event fills it
    numofusers = 0;
    GID = 0;
    GIDStart = 0;
    DORURHomeShortname = false;
    UIDStart = 0;
    delim.clear();
    dupinfo.clear();
    appendreport.clear();
    openingWindow = false;
    quitting = false;
    words = QStringList{QString()};
    numofwords = 0;
    alert = AlertSlot();
}

} // namespace Module1
