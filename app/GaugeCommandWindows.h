#pragma once
// The windows of the gauge commands, as the application object sees them: the shell installs
// them, the command handlers run them. Each Run function returns at once; its windows are modal
// while they are up, and ended is called once they have gone.
#include <functional>
#include <string>

class GaugeCommandWindows {
public:
    virtual ~GaugeCommandWindows() = default;
    virtual void RunImport(const std::string& address, std::function<void()> ended) = 0;
    virtual void RunExport(const std::string& address, std::function<void()> ended) = 0;
    // Asks for the upgrade file; chosen gets its path, or "" when the user chose none.
    virtual void ChooseFirmwareFile(std::function<void(const std::string& path)> chosen) = 0;
    virtual void RunFirmwareUpgrade(const std::string& path, const std::string& address,
                                    std::function<void(bool sent)> ended) = 0;
};
