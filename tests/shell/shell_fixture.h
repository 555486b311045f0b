#pragma once
// Points the settings location at a scratch folder for one test: the install
// log goes there, and the program path is a made-up one with a blank in it.
#include <gtest/gtest.h>

#include "settings/location.h"
#include "settings/scratch.h"
#include "support/memory.h"

namespace verno::testing {

class ShellTest : public ::testing::Test {
protected:
    explicit ShellTest(const char* name) : scratch_(name) {}

    void SetUp() override
    {
        settings::reset_settings_location();
        settings::SettingsLocation& loc = settings::settings_location;
        loc.log_folder = support::mem_dup_string(scratch_.folder().c_str());
        loc.settings_folder = support::mem_add_ref(loc.log_folder);
        loc.program_path = support::mem_dup_string(program_path());
    }
    void TearDown() override { settings::reset_settings_location(); }

    static const char* program_path()
    {
#ifdef _WIN32
        return "C:\\Program Files\\VERNO Test\\VERNO.exe";
#else
        return "/opt/VERNO Test/verno";
#endif
    }

    ScratchFolder scratch_;
};

}  // namespace verno::testing
