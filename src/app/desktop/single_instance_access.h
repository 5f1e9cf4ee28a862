#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// Who may reach the running instance: only the user who started it. The
// socket lives in a folder only that user can enter, and the instance asks
// the system who is at the other end of every connection before it reads a
// word from it.
namespace instance_access {

// The file name of the socket inside its folder.
inline constexpr char16_t kSocketName[] = u"tandry-text.sock";

// Where the socket is looked for, or why there is no safe place for it.
struct SocketLocation {
    QString path;
    QString error;

    bool found() const { return error.isEmpty(); }
};

// What the folder is chosen from; the defaults are this process's own.
struct FolderInputs {
    // XDG_RUNTIME_DIR; empty when unset.
    QString runtimeFolder;
    // Where the private folder "tandry-text-<uid>" goes without a usable
    // runtime folder.
    QString privateFolderBase;
    // The user the folder must belong to.
    unsigned userId = 0;

    static FolderInputs fromProcess();
};

enum class FolderUse {
    // The instance that is about to listen: a missing private folder is made.
    listen,
    // A client looking for an instance: a missing folder only means none runs.
    connect,
};

// On Linux and other Unix systems: the socket in the runtime folder when it is
// a folder of this user that nobody else may write to, otherwise in
// <base>/tandry-text-<uid>/, made with mode 0700 when missing. A private folder
// that is a link, is not a folder, belongs to someone else or has any other
// mode is refused, with the reason, and nothing is created or changed there.
// On Windows: a pipe name of this user (the pipe carries its access rules).
SocketLocation locateSocket(const FolderInputs& inputs, FolderUse use);

// Narrows the socket file to read and write for its owner (0600); the reason
// when that fails. Nothing to do on Windows.
std::optional<QString> restrictSocketFile(const QString& path);

// Nothing when the peer of the connected local socket `descriptor` is this
// process's user; otherwise (or when the system cannot say) the reason to
// drop it. On Linux the kernel's SO_PEERCRED answers; on Windows the pipe's
// access list already keeps other users out.
std::optional<QString> refusePeer(qintptr descriptor);

} // namespace instance_access
