/*
 * Registers the shared Environment during static initialisation; GoogleTest then owns it.
 */
#include "OptionsDialogTestSupport.h"

[[maybe_unused]] auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new dlgtest::Environment);
