#include "profiles/ini_file.h"

#include <new>
#include <optional>

#include "base/name_compare.h"
#include "profiles/ini_errors.h"
#include "storage/file_store.h"

namespace brisko {

namespace {

// How often a change is computed anew on what another program wrote meanwhile; after the
// first few the file is written in place, which keeps what that program appends.
constexpr int kChangeAttempts = 10;
constexpr int kReplacingAttempts = 3;
// Once ours has gone in over a change of theirs, giving up would lose theirs: the merge is
// tried for longer.
constexpr int kMergeAttempts = 100;

// Whether what another program left in the file lacks a section that the file had: a file
// caught in the middle of its rewrite (empty for a moment) or one made of nothing, which a
// change made on it would turn into the file's only content.
bool LostSections(std::string_view had, std::string_view found) {
    if (found.empty())
        return !had.empty();
    const IniDocument before(had), after(found);
    const std::vector<std::string_view> now = after.SectionNames();
    for (const std::string_view name : before.SectionNames()) {
        bool kept = false;
        for (const std::string_view n : now) kept = kept || SameName(n, name);
        if (!kept)
            return true;
    }
    return false;
}

}  // namespace

IniDocument IniFile::ReadDocument() const {
    try {
        // An absent or unreadable file reads as one without any section.
        FileContent content = ReadWholeFile(path_, writerWaitMs_);
        if (content.status == FileContent::Status::BeingWritten)
            throw IniBusyError(path_);
        if (content.status != FileContent::Status::Read)
            content.bytes.clear();
        return IniDocument(std::move(content.bytes));
    } catch (const std::bad_alloc&) {
        throw IniMemoryError(path_);
    }
}

IniDocument IniFile::ReadForChange() const {
    try {
        FileContent content = ReadWholeFile(path_, writerWaitMs_);
        // Never replace content we could not read.
        if (content.status == FileContent::Status::Unreadable)
            throw IniReadError(path_, content.error);
        if (content.status == FileContent::Status::NotAFile)
            throw IniWriteError(path_, {FileFailure::Step::NotWritable, content.error});
        if (content.status == FileContent::Status::BeingWritten)
            throw IniBusyError(path_);
        return IniDocument(std::move(content.bytes));
    } catch (const std::bad_alloc&) {
        throw IniMemoryError(path_);
    }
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
    Change(ReadForChange(), edit);
}

void IniFile::Change(IniDocument doc, const std::function<void(IniDocument&)>& edit) {
    try {
        ChangeOnce(std::move(doc), edit);
    } catch (const std::bad_alloc&) {
        // Whatever ran out, nothing has been written.
        throw IniMemoryError(path_);
    }
}

void IniFile::ChangeOnce(IniDocument doc, const std::function<void(IniDocument&)>& edit) {
    // When another program wrote at the moment ours went in, the file holds ours and the
    // change is made again on theirs: `inFile` is then what the next write replaces.
    std::optional<std::string> inFile;
    bool theirsOnlyInDoc = false;  // the file lost a change of theirs that the next write restores
    // What another program put in the file in place of `basis`. What it appended is added
    // to what the change was made on, which may hold an earlier addition of theirs that
    // the file lost when ours went in; anything else is what the change is made on next.
    auto rebase = [&](std::string_view basis, std::string found) {
        if (found.size() > basis.size() && found.compare(0, basis.size(), basis) == 0)
            return IniDocument(std::string(doc.OriginalBytes()) + found.substr(basis.size()));
        return IniDocument(std::move(found));
    };
    for (int attempt = 1;; ++attempt) {
        edit(doc);
        // The new bytes only when an edit changed a line, or when the file lost a change of
        // theirs that the document holds; as pieces of the document, never copied whole.
        if (!doc.Changed() && !inFile)
            return;
        const BytePieces bytes = doc.Changed() ? doc.TakePieces() : BytePieces{doc.OriginalBytes()};
        const std::string_view basis = inFile ? std::string_view(*inFile) : doc.OriginalBytes();
        if (SameBytes(bytes, basis))
            return;
        Overtaken overtaken;
        const FileFailure failure = ReplaceWholeFile(path_, basis, bytes, &overtaken,
                                                     attempt > kReplacingAttempts, writerWaitMs_);
        if (!failure)
            return;
        if (failure.step == FileFailure::Step::Read)
            throw IniReadError(path_, failure.error);
        const bool again = failure.step == FileFailure::Step::Changed ||
                           failure.step == FileFailure::Step::Overtaken;
        if (failure.step == FileFailure::Step::Overtaken)
            theirsOnlyInDoc = true;
        if (!again || attempt >= (theirsOnlyInDoc ? kMergeAttempts : kChangeAttempts))
            throw IniWriteError(path_, failure);
        if (failure.step == FileFailure::Step::Overtaken) {
            // Ours is in, made on the file as it was: never merged onto what lost its
            // sections.
            if (LostSections(basis, overtaken.theirs))
                return;
            IniDocument theirs = rebase(basis, std::move(overtaken.theirs));
            inFile = std::move(overtaken.now);
            doc = std::move(theirs);
        } else {
            IniDocument now = ReadForChange();
            std::string found(now.OriginalBytes());
            if (LostSections(basis, found))
                throw IniWriteError(path_, {FileFailure::Step::Changed, 0});
            IniDocument theirs = rebase(basis, found);
            // Made on what the file holds now: no more to write over than that.
            inFile = std::move(found);
            doc = std::move(theirs);
        }
    }
}

}  // namespace brisko
