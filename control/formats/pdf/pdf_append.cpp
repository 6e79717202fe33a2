// The incremental update: one page is added to an existing document by appending the rewritten
// page-tree nodes, the page's four objects, a cross-reference section and a trailer. The source
// is parsed completely and the update assembled before a byte is appended, so a refused file is
// left as it was.
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "control/formats/pdf/pdf_document.h"
#include "control/formats/pdf/pdf_objects.h"
#include "control/formats/pdf/pdf_source.h"
#include "platform/base/size_product.h"
#include "platform/base/streams.h"

namespace pictavo {

namespace {

// Messages thrown as EPDFError; each check picks the one naming the stage that failed, and
// ResizeTable chooses by whether the file is linearised.
constexpr const char* kInvalid = "Source PDF file is invalid";
constexpr const char* kBadXref = "Error reading cross reference table";
constexpr const char* kBadLinearised = "Error in source PDF file";
constexpr const char* kMissingXref = "Missing data in cross reference tables";
constexpr const char* kNoPages = "Unable to find Pages table in source PDF file";
constexpr const char* kBadPages = "Error reading Pages table in source PDF file";
// Largest generation number a PDF cross-reference entry can hold; ReadXrefEntry refuses any entry
// above it.
constexpr int64_t kMaxGeneration = 65535;

// One cross-reference entry per object number, indexed by that number in table_. An entry left at
// offset 0 and not free was placed by no section that was read, which CheckEveryObjectPlaced
// refuses.
struct TXrefEntry {
  int64_t offset = 0;
  int64_t generation = 0;
  bool free = false;
  int64_t parent = 0;  // the page-tree node whose /Kids names this object
  // Set for the page-tree nodes rewritten and the page objects added; WriteXrefAndTrailer lists
  // only these entries in the new section.
  bool updated = false;
};

// Parses one token as an integer and throws the caller's message when it is not one, so a bad
// value is reported under the stage that read it.
int64_t NumberOr(std::string_view token, const char* message) {
  const std::optional<int64_t> value = ParseNumber(token);
  if (!value) throw EPDFError(message);
  return *value;
}

// The reference to insert into a /Kids line.
std::string Reference(int64_t number) {
  // Every object this update creates gets generation 0, so the reference names generation 0.
  return std::to_string(number) + " 0 R";
}

// Parses the source PDF and builds the bytes of one incremental update. BuildUpdate runs the steps
// in a fixed order: each step fills fields the next one reads. Any refused input throws EPDFError
// before WriteUpdate produces output.
class TAppender {
 public:
  // Keeps a reference to page, which must outlive the appender; AppendPage creates and uses it
  // within one expression.
  TAppender(std::span<const uint8_t> bytes, const TPDFImage& page, int position)
      : source_(bytes), page_(page), position_(position) {}

  // The bytes to append to the source.
  std::vector<uint8_t> BuildUpdate() {
    // Decided first, because ResizeTable, ReadXrefSections and their error messages depend on it.
    linearised_ = IsLinearised();
    // The newest trailer sits just before the last %%EOF line, so both are searched for backward
    // from the end of the file.
    const int64_t eof = source_.FindLineBackward("%%EOF", source_.Size() - 2);
    if (eof < 0) throw EPDFError(kInvalid);
    const int64_t trailer = source_.FindLineBackward("trailer", eof - 2);
    if (trailer < 0) throw EPDFError(kInvalid);
    ParseTrailer(trailer);
    // ReadXrefSections parses the older trailers too, which overwrites start_xref_; the position
    // of the newest section is kept here for the new trailer's /Prev.
    previous_xref_ = start_xref_;
    ReadXrefSections();
    // This runs only after all sections are read, since an older section can still place an object
    // that a newer one left out.
    CheckEveryObjectPlaced();
    ReadPageTree();
    return WriteUpdate();
  }

 private:
  // Scans the first object's lines for a /Linearized key; reaching endobj first means the file is
  // not linearised. A file that has the key stays linearised only while its /L value equals the
  // current file size: /L 12345 on a file of 12400 bytes gives false.
  bool IsLinearised() const {
    int64_t position = 0;
    for (;;) {
      const std::string line = source_.ReadLine(position);
      const std::string_view first = FirstToken(line);
      if (first == "endobj") return false;
      if (first == "/Linearized") break;
    }
    // A file changed after linearisation no longer has the length its dictionary states.
    for (std::string line = source_.ReadLine(position); line != "endobj";
         line = source_.ReadLine(position)) {
      if (FirstToken(line) == "/L") return NumberOr(KeyValue(line), kInvalid) == source_.Size();
    }
    // A linearisation dictionary without an /L line is taken as still valid.
    return true;
  }

  // Reads one trailer, from the given line through %%EOF. size_, prev_ and start_xref_ are reset
  // for each trailer, while root_ and info_ keep the first values found. Those come from the
  // newest trailer, because it is parsed first.
  void ParseTrailer(int64_t position) {
    size_ = prev_ = start_xref_ = 0;
    for (std::string line = source_.ReadLine(position); line != "%%EOF";
         line = source_.ReadLine(position)) {
      RefuseUnhandledTrailer(line);
      const std::string_view key = FirstToken(line);
      if (key == "/Size") size_ = NumberOr(KeyValue(line), kInvalid);
      if (key == "/Prev") prev_ = NumberOr(KeyValue(line), kInvalid);
      // The newest trailer names the catalog and the document information.
      if (key == "/Root" && root_ == 0) root_ = NumberOr(KeyValue(line), kInvalid);
      if (key == "/Info" && info_ == 0) info_ = NumberOr(KeyValue(line), kInvalid);
      // The offset is on the line after the startxref keyword.
      if (line == "startxref") start_xref_ = NumberOr(source_.ReadLine(position), kInvalid);
    }
  }

  // Plain objects appended to an encrypted file would be read as ciphertext, and objects kept in
  // object streams are described by no table this update reads.
  static void RefuseUnhandledTrailer(std::string_view line) {
    // Every token of the line is checked, not just its first, so a key sharing a line with others
    // is still refused.
    TLineTokens tokens(line);
    for (std::string_view token = tokens.Next(); !token.empty(); token = tokens.Next()) {
      if (token == "/Encrypt") throw EPDFError("Encrypted PDF files are not supported");
      if (token == "/XRefStm")
        throw EPDFError("PDF files with cross reference streams are not supported");
    }
  }

  // Replaces the whole table with empty entries, discarding anything read before.
  void ResizeTable(int64_t size) {
    // Every object needs an entry in some table of the file, so the file bounds the count.
    if (size <= 0 || size > source_.Size()) throw EPDFError(linearised_ ? kBadXref : kInvalid);
    table_.assign(static_cast<size_t>(size), TXrefEntry{});
  }

  // Follows the chain of sections from the newest backward through /Prev, so newer entries are
  // read before older ones, and the visited set stops a chain that loops. For an ordinary file the
  // table is sized from the newest trailer's /Size. For a linearised one the first subsection of
  // the first section sets the size, and reading stops after the second section without parsing
  // its trailer.
  void ReadXrefSections() {
    if (!linearised_) ResizeTable(size_);
    std::set<int64_t> visited;
    int64_t offset = start_xref_;
    for (int sections = 1;; ++sections) {
      if (offset <= 0 || offset >= source_.Size() || !visited.insert(offset).second)
        throw EPDFError(kBadXref);
      const int64_t trailer = ReadXrefSection(offset, linearised_ && sections == 1);
      if (linearised_ && sections == 2) return;
      // The line that ended the section is its trailer keyword; parsing from there updates prev_
      // for the next turn.
      ParseTrailer(trailer);
      // Each trailer of a linearised file must state the size that the first subsection gave the
      // table.
      if (linearised_ && size_ != static_cast<int64_t>(table_.size()))
        throw EPDFError(kBadLinearised);
      if (prev_ == 0) return;
      offset = prev_;
    }
  }

  // Reads one section and returns the position of the line that ended it.
  int64_t ReadXrefSection(int64_t position, bool sizes_table) {
    if (source_.ReadLine(position) != "xref") throw EPDFError(kBadXref);
    for (;;) {
      const int64_t line_start = position;
      const std::string line = source_.ReadLine(position);
      TLineTokens tokens(line);
      const std::optional<int64_t> first = ParseNumber(tokens.Next());
      const std::optional<int64_t> count = ParseNumber(tokens.Next());
      if (!first || !count) return line_start;
      // Both numbers are the file's word: their sum is held, so none wraps past the checks.
      const int64_t end = plat::SizeSum(*first, *count);
      // Only the very first subsection sizes the table; later ones must fit in it.
      if (sizes_table) ResizeTable(end);
      sizes_table = false;
      // For example, first 5 and count 3 fill entries 5, 6 and 7, which needs a table of at least
      // 8 entries.
      if (*first < 0 || *count < 0 || end > static_cast<int64_t>(table_.size()))
        throw EPDFError(kBadXref);
      for (int64_t number = *first; number < end; ++number)
        ReadXrefEntry(source_.ReadLine(position), table_[static_cast<size_t>(number)]);
    }
  }

  // Checks an entry line of offset, generation and f or n. A free entry's first number is not an
  // offset, so only in-use offsets are checked against the file size. An entry already placed and
  // in use keeps its value, while an empty or free one takes this line's value.
  void ReadXrefEntry(std::string_view line, TXrefEntry& entry) const {
    TLineTokens tokens(line);
    const int64_t offset = NumberOr(tokens.Next(), kBadXref);
    const int64_t generation = NumberOr(tokens.Next(), kBadXref);
    const std::string_view type = tokens.Next();
    if (type != "f" && type != "n") throw EPDFError(kBadXref);
    const bool free = type == "f";
    if (generation < 0 || generation > kMaxGeneration ||
        (!free && (offset < 0 || offset >= source_.Size())))
      throw EPDFError(kBadXref);
    if (entry.offset != 0 && !entry.free) return;  // a newer section placed it
    entry.offset = offset;
    entry.generation = generation;
    entry.free = free;
  }

  // Any number below the table size that no section placed in use is refused, including object 0
  // when no section lists it.
  void CheckEveryObjectPlaced() const {
    for (const TXrefEntry& entry : table_)
      if (!entry.free && entry.offset == 0) throw EPDFError(kMissingXref);
  }

  // The lines of an object in use, from its "n g obj" line through "endobj".
  std::vector<std::string> ObjectLines(int64_t number, const char* message) const {
    if (number <= 0 || number >= static_cast<int64_t>(table_.size())) throw EPDFError(message);
    const TXrefEntry& entry = table_[static_cast<size_t>(number)];
    if (entry.free) throw EPDFError(message);
    int64_t position = entry.offset;
    std::vector<std::string> lines{source_.ReadLine(position)};
    TLineTokens header(lines.front());
    if (ParseNumber(header.Next()) != number || ParseNumber(header.Next()) != entry.generation ||
        header.Next() != "obj")
      throw EPDFError(message);
    while (FirstToken(lines.back()) != "endobj") lines.push_back(source_.ReadLine(position));
    return lines;
  }

  // Returns a pointer into lines, valid only while that vector lives; only the first /Kids line is
  // found.
  static const std::string* KidsLine(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
      if (FirstToken(line) == "/Kids") return &line;
    return nullptr;
  }

  // Finds the page-tree root through the catalog's /Pages key, reads its /Count and /Kids, then
  // collects every page in order. A missing /Pages key leaves pages_root_ at 0, which ObjectLines
  // refuses with kNoPages.
  void ReadPageTree() {
    for (const std::string& line : ObjectLines(root_, kNoPages))
      if (FirstToken(line) == "/Pages") pages_root_ = NumberOr(KeyValue(line), kNoPages);
    const std::vector<std::string> root_lines = ObjectLines(pages_root_, kNoPages);
    for (const std::string& line : root_lines)
      if (FirstToken(line) == "/Count") page_count_ = NumberOr(KeyValue(line), kBadPages);
    const std::string* kids = KidsLine(root_lines);
    // Each page needs an object of its own, so a count not below the table size cannot be met.
    if (!kids || page_count_ <= 0 || page_count_ >= static_cast<int64_t>(table_.size()))
      throw EPDFError(kBadPages);
    pages_ = PagesInOrder(ParseKids(pages_root_, *kids));
  }

  // Reads the references after the bracket, each as number, generation 0 and R, with the closing
  // bracket possibly attached as R]. It records node as the parent of each child.
  std::vector<int64_t> ParseKids(int64_t node, std::string_view line) {
    const size_t bracket = line.find('[');
    if (bracket == std::string_view::npos) throw EPDFError(kBadPages);
    TLineTokens tokens(line, bracket + 1);
    std::vector<int64_t> kids;
    while (!tokens.AtEnd() && line[tokens.Position()] != ']') {
      const std::string_view number = tokens.Next();
      if (number == "]") break;
      const std::optional<int64_t> kid = ParseNumber(number);
      const std::string_view generation = tokens.Next();
      const std::string_view r = tokens.Next();
      if (!kid || generation != "0" || (r != "R" && r != "R]")) throw EPDFError(kBadPages);
      // Steps back onto the closing bracket so the loop condition sees it and stops.
      if (r == "R]") tokens.SetPosition(tokens.Position() - (tokens.AtEnd() ? 1 : 2));
      // A node with more children than the document has pages is refused, which bounds the work on
      // a damaged file.
      if (*kid <= 0 || *kid >= static_cast<int64_t>(table_.size()) ||
          static_cast<int64_t>(kids.size()) == page_count_)
        throw EPDFError(kBadPages);
      table_[static_cast<size_t>(*kid)].parent = node;
      kids.push_back(*kid);
    }
    return kids;
  }

  // Walks the tree level by level; the last level holds the pages in document order.
  std::vector<int64_t> PagesInOrder(std::vector<int64_t> level) {
    // The set is seeded with the root, so a node listing the root among its descendants is refused
    // as well.
    std::set<int64_t> nodes{pages_root_};
    for (bool found_node = true; found_node;) {
      found_node = false;
      std::vector<int64_t> next;
      for (const int64_t object : level) {
        const std::vector<std::string> lines = ObjectLines(object, kBadPages);
        const std::string* kids = KidsLine(lines);
        if (!kids) {
          next.push_back(object);
          continue;
        }
        if (!nodes.insert(object).second) throw EPDFError(kBadPages);  // a loop in the tree
        const std::vector<int64_t> children = ParseKids(object, *kids);
        next.insert(next.end(), children.begin(), children.end());
        found_node = true;
      }
      // Bounding each level by the page count keeps a damaged tree from growing the lists.
      if (static_cast<int64_t>(next.size()) > page_count_) throw EPDFError(kBadPages);
      level = std::move(next);
    }
    // The pages found must match the root's /Count.
    if (static_cast<int64_t>(level.size()) != page_count_) throw EPDFError(kBadPages);
    return level;
  }

  // The new page takes the first object number after the existing ones, and a position outside 1
  // to the page count adds it last. With five pages and position 2, the previous page is
  // pages_[0], and the new reference goes after it in that page's parent. With position 1 there is
  // no previous page, and the reference goes first in the first page's parent.
  std::vector<uint8_t> WriteUpdate() {
    const int64_t new_page = static_cast<int64_t>(table_.size());
    const int64_t page_number =
        position_ <= 0 || position_ > page_count_ ? page_count_ + 1 : position_;
    const int64_t previous = page_number >= 2 ? pages_[static_cast<size_t>(page_number - 2)] : 0;
    const int64_t parent = table_[static_cast<size_t>(previous ? previous : pages_.front())].parent;

    // Started at the source size, so the offsets it reports are positions in the file once the
    // update is appended.
    TPdfText out(source_.Size());
    // The update must start on a line of its own.
    if (!source_.EndsWithLineEnd()) out.Line("");
    RewriteNode(out, parent, [&](std::string& line) { InsertKid(line, previous, new_page); });
    // Every ancestor up to the root is rewritten too, so that its /Count grows by one.
    for (int64_t node = parent; node != pages_root_;) {
      node = table_[static_cast<size_t>(node)].parent;
      RewriteNode(out, node, [](std::string&) {});
    }
    // For example, new_page 12 names the image /Im10012.
    const TPageNumbers numbers{new_page, parent, "/Im" + std::to_string(new_page + 10000)};
    // The offsets come back in object order, so pushing them numbers the new objects from new_page
    // on, all with generation 0 and marked for the new section.
    for (const int64_t offset : WritePageObjects(out, page_, numbers))
      table_.push_back(TXrefEntry{offset, 0, false, parent, true});
    WriteXrefAndTrailer(out);
    return out.Bytes();
  }

  template <typename KidsEdit>
  void RewriteNode(TPdfText& out, int64_t node, KidsEdit edit_kids) {
    TXrefEntry& entry = table_[static_cast<size_t>(node)];
    std::vector<std::string> lines = ObjectLines(node, kBadPages);
    entry.offset = out.Offset();
    entry.updated = true;
    bool kids_done = false;
    for (std::string& line : lines) {
      const std::string_view key = FirstToken(line);
      if (key == "/Kids" && !kids_done) {
        edit_kids(line);
        kids_done = true;
      } else if (key == "/Count") {
        // A count that cannot take one page more counts no pages a file can hold.
        const int64_t count = NumberOr(KeyValue(line), kBadPages);
        if (count == std::numeric_limits<int64_t>::max()) throw EPDFError(kBadPages);
        line = "/Count " + std::to_string(count + 1);
      }
      out.Line(line);
    }
  }

  // Puts the new page's reference after the previous page's, or first when there is none.
  static void InsertKid(std::string& line, int64_t previous, int64_t new_page) {
    if (previous == 0) {
      const size_t bracket = line.find('[');
      const bool spaced = bracket + 1 < line.size() && line[bracket + 1] == ' ';
      line.insert(bracket + 1, " " + Reference(new_page) + (spaced ? "" : " "));
      return;
    }
    // The search ends with the line: a parent that does not list the page is refused.
    const std::string number = std::to_string(previous);
    TLineTokens tokens(line);
    for (std::string_view token;;) {
      if (tokens.AtEnd()) throw EPDFError(kBadPages);
      token = tokens.Next();
      // The number carries the opening bracket when the previous page is listed first without a
      // space, as in [4 0 R].
      if (token == number || token == "[" + number) break;
    }
    const std::string_view generation = tokens.Next();
    const std::string_view r = tokens.Next();
    if (generation != "0" || (r != "R" && r != "R]")) throw EPDFError(kBadPages);
    const size_t at = tokens.Position();
    if (r == "R]") {  // the reference closes the array: the new one goes before the bracket
      line.insert(line.rfind(']', at), " " + Reference(new_page));
    } else if (line[at - 1] == ' ') {
      line.insert(at, Reference(new_page) + " ");
    } else {
      line.insert(at, " " + Reference(new_page) + " ");
    }
  }

  // Writes a section that lists entry 0 and each run of consecutive updated entries as one
  // subsection. With nodes 2 and 3 rewritten and objects 12 to 15 added, the subsections are 0 1,
  // 2 2 and 12 4. /Prev links the section to the newest section of the source, and /Size covers
  // the new objects.
  void WriteXrefAndTrailer(TPdfText& out) const {
    const int64_t xref = out.Offset();
    out.Line("xref");
    out.Line("0 1");
    out.Line(kFreeHeadEntry);
    const int64_t size = static_cast<int64_t>(table_.size());
    for (int64_t first = 1; first < size;) {
      if (!table_[static_cast<size_t>(first)].updated) {
        ++first;
        continue;
      }
      int64_t end = first;
      while (end < size && table_[static_cast<size_t>(end)].updated) ++end;
      out.Line(std::to_string(first) + " " + std::to_string(end - first));
      for (int64_t number = first; number < end; ++number) {
        const TXrefEntry& entry = table_[static_cast<size_t>(number)];
        out.Line(XrefEntry(entry.offset, entry.generation));
      }
      first = end;
    }
    out.Line("trailer");
    out.Line("<< ");
    out.Line("/Size " + std::to_string(size));
    out.Line("/Root " + std::to_string(root_) + " " + std::to_string(GenerationOf(root_)) + " R");
    if (info_ != 0)
      out.Line("/Info " + std::to_string(info_) + " " + std::to_string(GenerationOf(info_)) + " R");
    out.Line("/Prev " + std::to_string(previous_xref_));
    out.Line(">> ");
    out.Line("startxref");
    out.Line(std::to_string(xref));
    out.Line("%%EOF");
  }

  // A number outside the table gives generation 0.
  int64_t GenerationOf(int64_t number) const {
    if (number <= 0 || number >= static_cast<int64_t>(table_.size())) return 0;
    return table_[static_cast<size_t>(number)].generation;
  }

  TPdfSource source_;
  const TPDFImage& page_;
  int position_;
  bool linearised_ = false;
  std::vector<TXrefEntry> table_;
  // Overwritten by every trailer ParseTrailer reads.
  int64_t size_ = 0, prev_ = 0, start_xref_ = 0;
  // Taken from the newest trailer; info_ stays 0 when that trailer has no /Info, and then no /Info
  // line is written.
  int64_t root_ = 0, info_ = 0;
  int64_t previous_xref_ = 0;
  int64_t pages_root_ = 0, page_count_ = 0;
  // Page objects in document order, filled by ReadPageTree.
  std::vector<int64_t> pages_;
};

}  // namespace

// Only the first page of this document's list is added, at the given 1-based position; the seek
// and write run only once BuildUpdate has returned.
void TicPDF::AppendPage(plat::TMemoryStream& source, int position) const {
  const TPDFImage* page = pages_.Items(1);
  if (!page) throw EPDFError("No page to append");
  const std::vector<uint8_t> update = TAppender(source.Bytes(), *page, position).BuildUpdate();
  source.Seek(0, plat::SeekOrigin::End);
  source.WriteBuffer(update.data(), static_cast<int64_t>(update.size()));
}

// A missing source file returns quietly without writing dest. The whole source is read into
// memory, and dest is written only after AppendPage succeeds, so source and dest may name the same
// file.
void TicPDF::InsertIntoFile(const std::string& source, const std::string& dest,
                            int position) const {
  if (!plat::FileExists(source)) return;
  plat::TMemoryStream document(plat::ReadWholeFile(source));
  AppendPage(document, position);
  plat::WriteFileReplacing(dest, [&document](plat::TStream& out) {
    out.WriteBuffer(document.Memory(), document.Size());
  });
}

}  // namespace pictavo
