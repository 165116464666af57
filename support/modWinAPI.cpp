/*
 * Passes the target straight to the current shell service and returns its answer.
 */
#include "support/modWinAPI.h"

#include "platform/shell/Shell.h"

namespace modWinAPI {

bool OpenWithShell(const QString& target) {
    return platform::Shell().Open(target);
}

}  // namespace modWinAPI
