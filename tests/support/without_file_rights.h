#pragma once
// While one lives, the calling thread meets a folder's mode bits as any
// user does: for root, its capabilities to pass over them (read, write,
// search, owner's rights) leave its effective set and come back at the end.
// A folder of mode 0555 then refuses new files even to root.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace without_file_rights {

class ScopedWithoutFileRights {
public:
    ScopedWithoutFileRights() {
        if (geteuid() != 0) return;
        mHeader.version = _LINUX_CAPABILITY_VERSION_3;
        mHeader.pid = 0;
        if (syscall(SYS_capget, &mHeader, mSaved) != 0) return;
        __user_cap_data_struct lowered[2] = {mSaved[0], mSaved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        mLowered = syscall(SYS_capset, &mHeader, lowered) == 0;
    }
    ~ScopedWithoutFileRights() {
        if (mLowered) syscall(SYS_capset, &mHeader, mSaved);
    }
    ScopedWithoutFileRights(const ScopedWithoutFileRights&) = delete;
    ScopedWithoutFileRights& operator=(const ScopedWithoutFileRights&) = delete;

private:
    __user_cap_header_struct mHeader{};
    __user_cap_data_struct mSaved[2]{};
    bool mLowered = false;
};

}  // namespace without_file_rights
