/*
 * Fills one Registry by passing it by reference to the register_commands function of each module
 * in turn. Lookups go by name, so the order of the calls does not affect which body answers a
 * command. A name that two modules both add ends the program during this sequence, as does one
 * without a row in the command table.
 */
#include "app/commands/registrations.h"

#include "app/account/commands.h"
#include "app/document_recovery/commands.h"
#include "app/documents_folder/commands.h"
#include "app/film_encoder/commands.h"
#include "app/film_files/commands.h"
#include "app/handoff/commands.h"
#include "app/ios_documents/commands.h"
#include "app/ios_export/commands.h"
#include "app/known_paths/commands.h"
#include "app/opened_files/commands.h"
#include "app/outline_fonts/commands.h"
#include "app/protected_documents/commands.h"
#include "app/publication/commands.h"
#include "app/stitch_fonts/commands.h"
#include "app/system_fonts/commands.h"
#include "app/system_memory/commands.h"
#include "app/updates/commands.h"

namespace commands {

Registry register_all_commands() {
  Registry registry;
  opened_files::register_commands(registry);
  known_paths::register_commands(registry);
  stitch_fonts::register_commands(registry);
  outline_fonts::register_commands(registry);
  system_fonts::register_commands(registry);
  system_memory::register_commands(registry);
  documents_folder::register_commands(registry);
  protected_documents::register_commands(registry);
  document_recovery::register_commands(registry);
  publication::register_commands(registry);
  handoff::register_commands(registry);
  ios_documents::register_commands(registry);
  ios_export::register_commands(registry);
  account::register_commands(registry);
  film_files::register_commands(registry);
  film_encoder::register_commands(registry);
  updates::register_commands(registry);
  // Returned by value, so the caller owns the handlers and can move them into a Router.
  return registry;
}

}  // namespace commands
