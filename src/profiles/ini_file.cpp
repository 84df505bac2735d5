#include "profiles/ini_file.h"

#include "profiles/file_store.h"
#include "profiles/ini_errors.h"

namespace brisko {

IniDocument IniFile::ReadDocument() const {
    // An absent or unreadable file reads as one without any section.
    FileContent content = ReadWholeFile(path_);
    if (content.status != FileContent::Status::Read)
        content.bytes.clear();
    return IniDocument(std::move(content.bytes));
}

std::string IniFile::GetValue(std::string_view section, std::string_view key,
                              std::string_view fallback) const {
    const auto value = ReadDocument().Value(section, key);
    return value ? *value : std::string(fallback);
}

void IniFile::PutValue(std::string_view section, std::string_view key, std::string_view value) {
    Change([&](IniDocument& doc) { doc.SetValue(section, key, value); });
}

void IniFile::ListKeys(std::string_view section, StringList& target) const {
    target.Clear();
    for (std::string& name : ReadDocument().KeyNames(section)) {
        // A key without a name cannot be asked for by name.
        if (!name.empty())
            target.AddLine(std::move(name));
    }
}

void ListPairs(const IniDocument& doc, std::string_view section, StringList& target) {
    for (const std::string& name : doc.KeyNames(section)) {
        if (!name.empty())
            target.SetValueOf(name, doc.Value(section, name).value_or(""));
    }
}

void IniFile::ListPairs(std::string_view section, StringList& target) const {
    brisko::ListPairs(ReadDocument(), section, target);
}

void IniFile::DropSection(std::string_view section) {
    Change([&](IniDocument& doc) { doc.RemoveSection(section); });
}

void IniFile::Change(const std::function<void(IniDocument&)>& edit) {
    FileContent content = ReadWholeFile(path_);
    // Never replace content we could not read.
    if (content.status == FileContent::Status::Unreadable)
        throw IniWriteError(path_);
    const bool existed = content.status == FileContent::Status::Read;
    IniDocument doc(std::move(content.bytes));
    edit(doc);
    const std::string bytes = doc.Bytes();
    if (existed && bytes == doc.OriginalBytes())
        return;
    if (!ReplaceWholeFile(path_, doc.OriginalBytes(), bytes))
        throw IniWriteError(path_);
}

}  // namespace brisko
