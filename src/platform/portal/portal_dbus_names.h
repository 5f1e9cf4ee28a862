#pragma once

// Where the XDG desktop portal lives on the session bus, and the names of the
// interfaces this program talks to.
namespace portal {

inline constexpr const char* kService = "org.freedesktop.portal.Desktop";
inline constexpr const char* kObjectPath = "/org/freedesktop/portal/desktop";
inline constexpr const char* kRequestPathPrefix = "/org/freedesktop/portal/desktop/request/";

inline constexpr const char* kGlobalShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
inline constexpr const char* kRemoteDesktopInterface = "org.freedesktop.portal.RemoteDesktop";
inline constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
inline constexpr const char* kSessionInterface = "org.freedesktop.portal.Session";
inline constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
inline constexpr const char* kHostRegistryInterface = "org.freedesktop.host.portal.Registry";

} // namespace portal
