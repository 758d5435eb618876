/*
 * Turns an object graph into a byte stream of NRBF records and returns the bytes. The writer
 * starts at the root and works through a queue: writing one object finds the objects it refers to,
 * gives them stream ids and queues them, so they follow as top-level records instead of being
 * nested. Ids are numbered afresh from 1, and objects and libraries draw on the same counter.
 * Bytes are only appended, so whatever a record refers to by table lookup, such as a library, must
 * be written before that record begins.
 */
#include <deque>
#include <set>

#include "engine/nrbf/nrbf.h"

namespace engine::nrbf {
namespace {

// Good for one run: Run() moves the buffer out at the end, while the id tables keep their
// contents. The graph is held by reference and must outlive the writer.
class Writer {
public:
    explicit Writer(const Graph& g) : g_(g) {}

    std::vector<uint8_t> Run() {
        // The root gets its id before any byte is written because the header carries it. As the
        // first id handed out, it is 1.
        int32_t root = Assign(g_.root);
        queue_.push_back(g_.root);
        U8(uint8_t(RecordType::SerializedStreamHeader));
        I32(root);
        I32(-1);
        I32(1);
        I32(0);
        while (!queue_.empty()) {
            int32_t old = queue_.front();
            queue_.pop_front();
            // An id with no object in the graph is skipped, so a missing root yields just the
            // header and the end record.
            if (const Object* o = g_.Find(old)) WriteObject(ids_.at(old), *o);
        }
        U8(uint8_t(RecordType::MessageEnd));
        return std::move(out_);
    }

private:
    const Graph& g_;
    std::vector<uint8_t> out_;
    std::map<int32_t, int32_t> ids_;  // graph id -> stream id
    // Graph ids of strings already written inline from a slot; later uses become references.
    std::set<int32_t> stringsWritten_;
    std::map<std::string, int32_t> libraries_;
    // The metadata id is the stream id of the first object written with that class.
    std::map<std::pair<std::string, std::string>, int32_t> classes_;  // (name, library) -> metadata id
    std::deque<int32_t> queue_;
    int32_t next_ = 1;

    void U8(uint8_t v) { out_.push_back(v); }
    void I32(int32_t v) {
        // Low byte first. The cast to unsigned keeps the shift free of sign effects; -1 becomes
        // four FF bytes.
        for (int i = 0; i < 4; ++i) out_.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    }
    void Str(const std::string& s) {
        uint32_t n = uint32_t(s.size());
        // The length prefix counts bytes, not characters, in groups of seven bits, low group
        // first, with the high bit set while more follow. A length of 300 gives AC 02. The do loop
        // makes an empty string still write its single 0 length byte.
        do {
            uint8_t b = n & 0x7F;
            n >>= 7;
            U8(n ? b | 0x80 : b);
        } while (n);
        out_.insert(out_.end(), s.begin(), s.end());
    }
    void Primitive(PrimitiveType t, const Value& v) {
        int size = 0;
        switch (t) {
            case PrimitiveType::Boolean:
            case PrimitiveType::Byte:
            case PrimitiveType::SByte: size = 1; break;
            case PrimitiveType::Int16:
            case PrimitiveType::UInt16: size = 2; break;
            case PrimitiveType::Int32:
            case PrimitiveType::UInt32:
            case PrimitiveType::Single: size = 4; break;
            case PrimitiveType::Char: {  // bits hold the UTF-8 bytes, lead byte highest
                uint64_t b = v.bits ? v.bits : 0;
                // The byte count comes from the highest byte in use: 0xC3A9 is above 0xFF but not
                // 0xFFFF, so two bytes go out, C3 then A9. Zero still writes one byte.
                int n = b > 0xFFFFFF ? 4 : b > 0xFFFF ? 3 : b > 0xFF ? 2 : 1;
                for (int i = n - 1; i >= 0; --i) U8(uint8_t(b >> (8 * i)));
                return;
            }
            case PrimitiveType::Decimal: Str("0"); return;
            default: size = 8; break;
        }
        // The raw bits go out low byte first, cut to the width of the type; types not named in the
        // switch take eight bytes.
        for (int i = 0; i < size; ++i) U8(uint8_t(v.bits >> (8 * i)));
    }

    int32_t Assign(int32_t old) {
        // emplace leaves an existing entry alone, so the counter moves on only for an id seen for
        // the first time.
        auto [it, fresh] = ids_.emplace(old, next_);
        if (fresh) ++next_;
        return it->second;
    }

    // Writes a library record the first time a name is seen, at the current end of the stream.
    // Call it before starting a record that needs the id, or the library record would land in the
    // middle of that one.
    int32_t Library(const std::string& name) {
        auto it = libraries_.find(name);
        if (it != libraries_.end()) return it->second;
        int32_t id = next_++;
        libraries_.emplace(name, id);
        U8(uint8_t(RecordType::BinaryLibrary));
        I32(id);
        Str(name);
        return id;
    }

    void AdditionalInfo(const TypeInfo& t) {
        switch (t.type) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray: U8(uint8_t(t.primitive)); break;
            case BinaryType::SystemClass: Str(t.className); break;
            case BinaryType::Class:
                Str(t.className);
                // at() throws for an unknown library, so WriteClass and WriteArray register the
                // libraries of their types before they get here.
                I32(libraries_.at(t.library));
                break;
            default: break;
        }
    }

    // A value in a record slot: strings inline once, other objects as references (queued).
    void ValueRecord(const Value& v) {
        if (v.kind == Value::Kind::Primitive) {
            U8(uint8_t(RecordType::MemberPrimitiveTyped));
            U8(uint8_t(v.primitive));
            Primitive(v.primitive, v);
            return;
        }
        // A reference to an id the graph does not hold is written as null.
        const Object* o = v.IsRef() ? g_.Find(v.ref) : nullptr;
        if (!o) {
            U8(uint8_t(RecordType::ObjectNull));
            return;
        }
        // Must be read before Assign, which adds the id. Only a first sighting is queued, so
        // shared objects are written once and cycles come to an end.
        bool fresh = !ids_.contains(v.ref);
        int32_t id = Assign(v.ref);
        if (auto* s = std::get_if<StringObject>(o); s && !stringsWritten_.contains(v.ref)) {
            stringsWritten_.insert(v.ref);
            U8(uint8_t(RecordType::BinaryObjectString));
            I32(id);
            Str(s->text);
            return;
        }
        if (fresh) queue_.push_back(v.ref);
        U8(uint8_t(RecordType::MemberReference));
        I32(id);
    }

    // Picks the shortest form for a run of n nulls: 1 takes one byte, 2 to 255 take two, and
    // longer runs take a four-byte count. The caller passes at least 1.
    void Nulls(size_t n) {
        if (n == 1) {
            U8(uint8_t(RecordType::ObjectNull));
        } else if (n < 256) {
            U8(uint8_t(RecordType::ObjectNullMultiple256));
            U8(uint8_t(n));
        } else {
            U8(uint8_t(RecordType::ObjectNullMultiple));
            I32(int32_t(n));
        }
    }

    void WriteObject(int32_t id, const Object& o) {
        if (auto* c = std::get_if<ClassObject>(&o)) return WriteClass(id, *c);
        if (auto* a = std::get_if<ArrayObject>(&o)) return WriteArray(id, *a);
        if (auto* s = std::get_if<StringObject>(&o)) {  // a string as a root object
            U8(uint8_t(RecordType::BinaryObjectString));
            I32(id);
            Str(s->text);
        }
    }

    void WriteClass(int32_t id, const ClassObject& c) {
        const ClassInfo& info = *c.info;
        bool system = info.library.empty();
        // Types are written only when there is one per member. Otherwise the untyped record is
        // used, and each primitive value carries its own type byte through ValueRecord.
        bool typed = info.memberTypes.size() == info.memberNames.size() && !info.memberNames.empty();
        int32_t lib = system ? 0 : Library(info.library);
        // Done before the class record starts, since Library may append a record of its own.
        for (const TypeInfo& t : info.memberTypes)
            if (t.type == BinaryType::Class) Library(t.library);
        auto key = std::make_pair(info.name, info.library);
        // A repeated class refers back to the first object's metadata and writes no names or
        // types. Objects with the same name and library must therefore share one member layout.
        if (auto it = classes_.find(key); it != classes_.end()) {
            U8(uint8_t(RecordType::ClassWithId));
            I32(id);
            I32(it->second);
        } else {
            classes_.emplace(key, id);
            RecordType rt = typed ? (system ? RecordType::SystemClassWithMembersAndTypes : RecordType::ClassWithMembersAndTypes)
                                  : (system ? RecordType::SystemClassWithMembers : RecordType::ClassWithMembers);
            U8(uint8_t(rt));
            I32(id);
            Str(info.name);
            I32(int32_t(info.memberNames.size()));
            for (const auto& n : info.memberNames) Str(n);
            if (typed) {
                for (const auto& t : info.memberTypes) U8(uint8_t(t.type));
                for (const auto& t : info.memberTypes) AdditionalInfo(t);
            }
            if (!system) I32(lib);
        }
        for (size_t i = 0; i < info.memberNames.size(); ++i) {
            // Values missing at the end of a short member list are taken as null, which keeps the
            // number of slots equal to the number of names.
            Value v = i < c.members.size() ? c.members[i] : Value::Null();
            // A typed primitive is written bare because the metadata already gives its type; other
            // values need a record header.
            if (typed && info.memberTypes[i].type == BinaryType::Primitive) Primitive(info.memberTypes[i].primitive, v);
            else ValueRecord(v);
        }
    }

    void WriteArray(int32_t id, const ArrayObject& a) {
        const TypeInfo& e = a.element;
        int32_t n = int32_t(a.items.size());
        if (e.type == BinaryType::Class) Library(e.library);
        // The compact array records have no field for a lower bound or a class name, so other
        // element types and shifted arrays fall through to BinaryArray.
        if (a.lowerBound == 0 && e.type == BinaryType::Primitive) {
            U8(uint8_t(RecordType::ArraySinglePrimitive));
            I32(id);
            I32(n);
            U8(uint8_t(e.primitive));
        } else if (a.lowerBound == 0 && (e.type == BinaryType::Object || e.type == BinaryType::String)) {
            U8(uint8_t(e.type == BinaryType::String ? RecordType::ArraySingleString : RecordType::ArraySingleObject));
            I32(id);
            I32(n);
        } else {
            U8(uint8_t(RecordType::BinaryArray));
            I32(id);
            // The byte 3 goes with a lower bound written after the length; with 0 no bound
            // follows.
            U8(a.lowerBound ? 3 : 0);
            I32(1);
            I32(n);
            if (a.lowerBound) I32(a.lowerBound);
            U8(uint8_t(e.type));
            AdditionalInfo(e);
        }
        if (e.type == BinaryType::Primitive) {
            for (const Value& v : a.items) Primitive(e.primitive, v);
            return;
        }
        for (size_t i = 0; i < a.items.size();) {
            // Dangling references count as null here, as in ValueRecord, so they join the same
            // run. Items null, null, x become one record for two nulls, then x.
            if (a.items[i].IsNull() || (a.items[i].IsRef() && !g_.Find(a.items[i].ref))) {
                size_t j = i;
                while (j < a.items.size() && (a.items[j].IsNull() || (a.items[j].IsRef() && !g_.Find(a.items[j].ref)))) ++j;
                Nulls(j - i);
                i = j;
            } else {
                ValueRecord(a.items[i++]);
            }
        }
    }
};

}  // namespace

std::vector<uint8_t> Write(const Graph& graph) { return Writer(graph).Run(); }

}  // namespace engine::nrbf
