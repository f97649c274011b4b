#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// Makes the file permissions bind root too, while the object lives: the thread drops CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH from its effective set (they stay permitted and come back at the end). So a test that runs
// as root (as in CI) sees a file of mode 0200 as a user does: it cannot be read. For any other user it does
// nothing, as the permissions already bind.
class WithoutFileOverride
{
public:
    WithoutFileOverride()
    {
        if (::geteuid() != 0 || !get())
            return;
        m_saved[0] = m_caps[0];
        m_saved[1] = m_caps[1];
        m_caps[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_dropped = set(m_caps);
    }
    ~WithoutFileOverride()
    {
        if (m_dropped)
            set(m_saved);
    }
    WithoutFileOverride(const WithoutFileOverride&) = delete;
    WithoutFileOverride& operator=(const WithoutFileOverride&) = delete;

private:
    bool get()
    {
        __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capget, &header, m_caps) == 0;
    }
    static bool set(__user_cap_data_struct* caps)
    {
        __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capset, &header, caps) == 0;
    }

    __user_cap_data_struct m_caps[2] = {};
    __user_cap_data_struct m_saved[2] = {};
    bool m_dropped = false;
};
