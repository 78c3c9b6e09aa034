/*
 * Binds dispatch_command to the platform's folder and save-file dialogs, giving the bridge its
 * plain-function handler.
 */
#include "platform/command_handler.hpp"

#include "platform/file_dialogs.hpp"

namespace plovani {

bool dispatch_command_shim(CommandCall call) {
    return dispatch_command(std::move(call),
                            FileDialogs{platform::pick_folder, platform::pick_save_file});
}

} // namespace plovani
