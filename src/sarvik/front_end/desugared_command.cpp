// The command a desugared command mirrors, compiled once for the
// plain-name form.
#include "sarvik/front_end/desugared_command.h"

namespace sarvik {

template Command to_command(const DesugaredCommand& command);

}  // namespace sarvik
