/*
 * Defines three nested serializable types whose serialize and deserialize use the same small
 * numeric keys, each key scoped to its own object. Record covers plain values and value
 * containers, Branch covers a nested object, a vector of objects and a map of shared pointers, and
 * Leaf is the innermost object. sampleFuzzRecord fills the record with values, and readFuzzRecord
 * reads a record from arbitrary bytes and then rereads two keys out of order.
 */
#pragma once

// The record both serializer fuzz targets read: every value encoding, nested
// objects, containers of objects and keyed containers.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "save/CSerializer.h"

namespace selvane::fuzz {

struct Leaf : ISerializable {
    std::int32_t x = 0;
    std::string name;
    void serialize(CSerializer& out) const override {
        out.put(1, x);
        out.put(2, name);
    }
    void deserialize(CSerializer& in) override {
        in.get(1, x);
        in.get(2, name);
    }
};

struct Branch : ISerializable {
    Leaf first;
    std::vector<Leaf> leaves;
    // Keyed shared pointers, so object containers are read and written both as vectors of values
    // and as maps of pointers.
    std::map<std::string, std::shared_ptr<Leaf>> named;
    void serialize(CSerializer& out) const override {
        out.putObject(1, first);
        out.putObjects(2, leaves);
        out.putObjects(3, named);
    }
    void deserialize(CSerializer& in) override {
        in.getObject(1, first);
        in.getObjects(2, leaves);
        in.getObjects(3, named);
    }
};

// Keys 1 to 9 are value encodings; 10 and 11 are a nested object and an integer-keyed map of
// objects.
struct Record : ISerializable {
    bool flag = false;
    std::uint8_t byte = 0;
    std::int32_t number = 0;
    float ratio = 0;
    std::string text;
    std::vector<std::string> names;
    std::deque<std::int32_t> numbers;
    std::map<std::string, std::string> attributes;
    std::set<std::int32_t> ids;
    Branch branch;
    std::map<std::int32_t, Branch> branches;
    void serialize(CSerializer& out) const override {
        out.put(1, flag);
        out.put(2, byte);
        out.put(3, number);
        out.put(4, ratio);
        out.put(5, text);
        out.put(6, names);
        out.put(7, numbers);
        out.put(8, attributes);
        out.put(9, ids);
        out.putObject(10, branch);
        out.putObjects(11, branches);
    }
    void deserialize(CSerializer& in) override {
        in.get(1, flag);
        in.get(2, byte);
        in.get(3, number);
        in.get(4, ratio);
        in.get(5, text);
        in.get(6, names);
        in.get(7, numbers);
        in.get(8, attributes);
        in.get(9, ids);
        in.getObject(10, branch);
        in.getObjects(11, branches);
    }
};

// Gives every Record field a value, including an empty string among names, two default leaves, a
// default named leaf and a map entry whose only set field is deep inside.
inline Record sampleFuzzRecord() {
    Record r;
    r.flag = true;
    r.byte = 7;
    r.number = -5;
    r.ratio = 1.5f;
    r.text = "text";
    r.names = {"a", ""};
    r.numbers = {1, 2};
    r.attributes = {{"k", "v"}};
    r.ids = {3};
    r.branch.first.x = 1;
    r.branch.leaves.resize(2);
    r.branch.named["n"] = std::make_shared<Leaf>();
    r.branches[4].first.name = "deep";
    return r;
}

inline void readFuzzRecord(const uint8_t* data, size_t size, CSerializer::Mode mode) {
    // The serializer reads a copy of the input bytes in the mode the target passes.
    CSerializer in(CMemory::copyOf(data, size), mode);
    Record record;
    record.deserialize(in);
    // Reading the same fields again, in another order, must be as safe.
    in.getObjects(11, record.branches);
    // Key 5 is reread after key 11, the reverse of deserialize's order.
    in.get(5, record.text);
}

}  // namespace selvane::fuzz
