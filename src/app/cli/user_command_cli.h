#pragma once

#include "platform/standard_streams.h"

#include <QString>
#include <QStringList>
#include <functional>

// `tandry-text command add|list|remove`: the user's own commands from the
// command line, for scripts and dotfiles. The commands are checked exactly
// as the preferences check them; a running tray application is told to read
// them again.
//   command add NAME [--description TEXT] [--timeout SECONDS] [--folder DIR] [--shell] -- PROGRAM [ARG...]
//   command list
//   command remove ID
// `usageError` prints a message and the usage text and answers exit code 2.
int runUserCommandCli(const StandardStreams& streams, const QStringList& args,
                      const std::function<int(const QString&)>& usageError);
