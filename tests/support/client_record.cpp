/*
 * Turns key=value lines into a map, splitting at the first "=", so "argv1=a=b" gives "a=b"; a file
 * that cannot be opened gives an empty map.
 */
#include "support/client_record.h"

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

}  // namespace brisko::test
