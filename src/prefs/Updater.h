#pragma once

// What the preferences need of the software updater: its own setting whether it checks for updates by itself,
// and a background check that nothing waits for. The application has an updater only when an update framework
// could be loaded; where none is, the preferences see no updater at all.
namespace prefs {

class Updater
{
public:
    virtual ~Updater() = default;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    virtual void checkForUpdatesInBackground() = 0;
};

} // namespace prefs
