/*
 * Builds the real context: the build's service settings, a default-constructed host and the system
 * clock.
 */
#include "common/update/UpdateContext.h"

namespace kestrova::common
{
UpdateContext defaultUpdateContext (const UpdateProduct& product)
{
    return { product, builtInUpdateServiceSettings(), {}, currentLocalDateTime };
}
} // namespace kestrova::common
