// Stands in for the tally collector: holds the collector's locks until asked to quit.
// With "other-user" it holds only the collector lock, as a collector of another user does.
#include "platform/AppPath.h"
#include "platform/InstanceLock.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

#include <QString>

int main(int argc, char **argv)
{
    const bool otherUser = argc > 1 && std::strcmp(argv[1], "other-user") == 0;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    auto autoLock = platform::InstanceLock::acquire(QStringLiteral("RUD-9286Auto"));
    std::unique_ptr<platform::InstanceLock> userLock;
    if (!otherUser) {
        const passwd *pw = getpwuid(geteuid());
        userLock = platform::InstanceLock::acquire(QString::fromLocal8Bit(pw->pw_name));
    }
    if (!autoLock || (!otherUser && !userLock))
        return 2;
    std::puts("ready");
    std::fflush(stdout);
    int sig = 0;
    sigwait(&set, &sig);
    return 0;
}
