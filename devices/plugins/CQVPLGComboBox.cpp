/*
 * Registers the combo box's runtime class; its one method is inline in the header.
 */
#include "devices/plugins/CQVPLGComboBox.h"

IMPLEMENT_DYNAMIC(CQVPLGComboBox, CQVComboBox)
