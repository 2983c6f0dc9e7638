/*
 * Keeps one process-wide pointer to the services without owning the object. The release store
 * pairs with the acquire load, so a thread that gets the pointer also sees the object as it was
 * set up before installation.
 */
#include "core/base/SystemServices.h"

#include "core/base/Exception.h"

#include <atomic>

namespace qv {

namespace {

std::atomic<ISystemServices*> installed{nullptr};

} // namespace

void InstallSystemServices(ISystemServices* services) noexcept {
    installed.store(services, std::memory_order_release);
}

ISystemServices& SystemServices() {
    ISystemServices* services = installed.load(std::memory_order_acquire);
    if (services == nullptr) {
        throw Exception("The operating system's services are not installed.");
    }
    return *services;
}

} // namespace qv
