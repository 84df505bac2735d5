#include "support/client_record.h"

#include <signal.h>

#include <cerrno>
#include <fstream>

namespace brisko::test {

std::map<std::string, std::string> ReadClientRecord(const std::string& path) {
    std::map<std::string, std::string> record;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            record[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return record;
}

bool ProcessExists(long pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

bool IsZombie(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string content;
    std::getline(stat, content);
    const auto close = content.rfind(')');
    return close != std::string::npos && close + 2 < content.size() && content[close + 2] == 'Z';
}

}  // namespace brisko::test
