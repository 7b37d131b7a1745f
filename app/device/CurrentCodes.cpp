#include "app/device/CurrentCodes.h"

#include "app/device/ThisProduct.h"
#include "app/model/Arrays.h"

int Defa::getMsVal (int id)
{
    // Looked at, never created: a label drawn without a device model (after
    // shutdown, or in a test) must not bring one into being with its settings
    // file and MIDI ports.
    auto* model = DalviPlus::singletonHolder.instance.load();

    if (model == nullptr)
        return 0;

    const int mode = model->getCurrentCtMode();
    const int slot = slotForId (id);

    if (mode < 0 || mode >= CtMode::numTypes || slot < 0)
        return 0;

    return Arrays::arrForMoid[mode][slot][1];
}
