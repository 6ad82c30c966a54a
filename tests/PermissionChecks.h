#pragma once
// File permissions as an ordinary user meets them, also when the tests run as
// the superuser: while a PermissionChecks lives, the calling thread sets aside
// the two capabilities that let the superuser read and write any file. They
// stay permitted and are taken up again at its end.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kestrel::testsupport {

class PermissionChecks {
  public:
    PermissionChecks() {
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        inForce_ = ::syscall(SYS_capset, &header_, lowered) == 0;
        changed_ = inForce_ && lowered[0].effective != saved_[0].effective;
    }
    ~PermissionChecks() {
        if (changed_) ::syscall(SYS_capset, &header_, saved_);
    }
    PermissionChecks(const PermissionChecks&) = delete;
    PermissionChecks& operator=(const PermissionChecks&) = delete;

    // Whether permissions now stop this thread as they stop other users.
    bool inForce() const { return inForce_; }

  private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
    bool inForce_ = false;
    bool changed_ = false;
};

} // namespace kestrel::testsupport
