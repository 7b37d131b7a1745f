#pragma once

//==============================================================================
// The lookups of the code tables that depend on the device model's current mode.
// They sit with the device model, which owns that mode, beside the model's own
// lookups (app/model/Arrays.h) in the same namespace: the model knows nothing of
// the device model.

namespace Defa
{

/** The data byte of a control's code in the device model's current mode; 0 when
    there is no device model or the id is bad. Looks at the device model, never
    creates it.
*/
int getMsVal (int id);

} // namespace Defa
