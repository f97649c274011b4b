#pragma once

#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

// While it lives, the process may open no more than limit descriptors and holds descriptors of /dev/null until only
// free of them are left, as a program that has many files of its own open would; the guard closes them and gives the
// limit back however the test ends.
//
//   const FewDescriptors few(64, 20);
//   QVERIFY(few.valid());
class FewDescriptors
{
public:
    FewDescriptors(rlim_t limit, std::size_t free)
    {
        if (::getrlimit(RLIMIT_NOFILE, &m_old) != 0)
            return;
        struct rlimit low = m_old;
        low.rlim_cur = limit;
        if (::setrlimit(RLIMIT_NOFILE, &low) != 0)
            return;
        m_lowered = true;
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            m_held.push_back(fd);
        // Fewer free than asked for already: the process holds too many of its own for the limit.
        m_valid = m_held.size() >= free;
        for (std::size_t i = 0; i < free && !m_held.empty(); ++i) {
            ::close(m_held.back());
            m_held.pop_back();
        }
    }
    ~FewDescriptors()
    {
        for (const int fd : m_held)
            ::close(fd);
        if (m_lowered)
            ::setrlimit(RLIMIT_NOFILE, &m_old);
    }
    FewDescriptors(const FewDescriptors&) = delete;
    FewDescriptors& operator=(const FewDescriptors&) = delete;

    // Exactly free descriptors are left below the limit.
    bool valid() const { return m_lowered && m_valid; }

private:
    struct rlimit m_old = {};
    bool m_lowered = false;
    bool m_valid = false;
    std::vector<int> m_held;
};
