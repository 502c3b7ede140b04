#include "SessionBus.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// An address of a transport libdbus does not know: a connection fails at once, quietly.
constexpr const char* NoBusAddress = "disabled:";

} // namespace

bool HaveSessionBus()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return std::string(address) != NoBusAddress;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime && ::access((std::string(runtime) + "/bus").c_str(), F_OK) == 0;
}

void KeepFromLaunchingSessionBus()
{
    if (!HaveSessionBus())
        ::setenv("DBUS_SESSION_BUS_ADDRESS", NoBusAddress, 1);
}
