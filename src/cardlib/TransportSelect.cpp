/*
 * Chooses the one Transport the library uses and keeps it until the unload. configuredTransport()
 * gets each value through setting(), and a choice starting with "sim:" gives the socket transport,
 * while anything else, an empty choice included, gives USB. The settings are read for this at the
 * first use, so a later change has no effect until endConfiguredTransport() has run and the
 * transport is asked for again.
 */
#include "cardlib/TransportSelect.h"

#include "cardlib/SocketTransport.h"
#include "cardlib/UsbTransport.h"

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>

namespace cardlib {

namespace {

// Created at the first use; ended by the unload hook, not by static destructors, which may run first.
Transport *g_configured = nullptr;

std::string trim(const std::string &s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

std::string settingsFilePath()
{
    Dl_info info{};
    // The address of a function in this module makes dladdr name the file the module was loaded
    // from, wherever the host program lies.
    if (dladdr(reinterpret_cast<void *>(&settingsFilePath), &info) == 0 || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return "ZKAC9286.conf";
    return path.substr(0, slash + 1) + "ZKAC9286.conf";
}

uint16_t parseId(const std::string &text)
{
    if (text.empty())
        return 0;
    char *end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 16);
    // Trailing text or a value above 0xFFFF gives 0, the same as no id: "0x1A2B" is read as
    // 0x1A2B, "1A2G" as 0.
    if (!end || *end != '\0' || v > 0xFFFF)
        return 0;
    return uint16_t(v);
}

} // namespace

std::string setting(const char *envName, const char *fileKey)
{
    // A variable that is set but empty counts as unset, and the file decides.
    if (const char *env = std::getenv(envName); env && *env)
        return trim(env);
    const std::string path = settingsFilePath();
    if (path.empty())
        return {};
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        if (trim(line.substr(0, eq)) == fileKey)
            return trim(line.substr(eq + 1));
    }
    return {};
}

Transport &configuredTransport()
{
    if (!g_configured) {
        const std::string choice = setting("ZKAC9286_TRANSPORT", "transport");
        if (choice.rfind("sim:", 0) == 0)
            g_configured = new SocketTransport(choice.substr(4));
        else
            g_configured = new UsbTransport(parseId(setting("ZKAC9286_USB_VID", "vid")),
                                            parseId(setting("ZKAC9286_USB_PID", "pid")));
    }
    return *g_configured;
}

void endConfiguredTransport()
{
    delete g_configured;
    // Null again, so a second call deletes nothing.
    g_configured = nullptr;
}

} // namespace cardlib
