#pragma once

#include "tools/distributor/DistStore.h"

#include <QDir>
#include <QStringList>

#include <memory>

// What the tests of the saved distributions share: a job by its name, a job's saved settings as one text, and a
// folder's entries.
namespace diststoretest {

inline std::shared_ptr<DistributionObj> makeJob(const QString& name)
{
    auto job = std::make_shared<DistributionObj>();
    job->dName = name;
    return job;
}

// The settings a saved distribution keeps, as one comparable text.
inline QString settings(const DistributionObj& job)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
        .arg(job.dName, QString::number(job.copydelete), job.cpoptions, job.destinationFolder.posixPath(),
             job.sourceFolder.posixPath(), job.subfolder, QString::number(job.within),
             job.SetOwner ? QStringLiteral("owner") : QStringLiteral("-"));
}

inline QStringList settings(const QList<std::shared_ptr<DistributionObj>>& jobs)
{
    QStringList list;
    for (const auto& job : jobs)
        list.append(settings(*job));
    return list;
}

inline QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace diststoretest
