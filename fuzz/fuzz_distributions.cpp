// libFuzzer target for the saved distributions: any bytes as a set file in the Distributions folder. Every job read
// has its fields in their ranges, and the jobs come back the same from the files the writer makes of them, so that
// a hand-edited file, once saved, keeps what was read.

#include "FuzzPreferences.h"

#include "accounts/Module1.h"
#include "tools/distributor/DistStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// A job's saved fields, as one text.
QString fields(const DistributionObj& job)
{
    return QStringList{job.dName,
                       QString::number(job.copydelete),
                       job.cpoptions,
                       job.destinationFolder.posixPath(),
                       job.sourceFolder.posixPath(),
                       job.subfolder,
                       QString::number(job.within),
                       job.SetOwner ? QStringLiteral("owner") : QStringLiteral("-")}
        .join(QChar(0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 16)
        return 0;
    static const bool once = [] {
        Module1::init();
        return true;
    }();
    (void)once;
    fuzzsupport::preferencesFolder();
    const QString folder = distributortool::distributionsFolder();
    check(fuzzsupport::writeBytes(folder + QStringLiteral("/000-Job"),
                                  QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))));

    const auto jobs = distributortool::DistRead();
    QStringList read;
    for (const auto& job : jobs) {
        check(job->copydelete >= 0 && job->copydelete <= 2);
        check(job->within >= 0 && job->within <= 3);
        read.append(fields(*job));
    }
    check(distributortool::DistWrite(jobs));
    QStringList again;
    for (const auto& job : distributortool::DistRead())
        again.append(fields(*job));
    check(again == read);
    return 0;
}
