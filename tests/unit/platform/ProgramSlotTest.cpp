/*
 * Checks a slot that makes its value on first use, keeps it until ProgramState::reset and then
 * makes a new one. Counted notes its making and dropping in the shared events list, which the
 * tests using it clear first and compare later. Since the slot is shared as well, each test ends
 * with a reset so that the next one starts empty.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ProgramState.h"

using namespace platform;

namespace {

std::vector<std::string> events;

struct Counted : std::enable_shared_from_this<Counted> {
    explicit Counted(std::string name) : name(std::move(name)) { events.push_back("made " + this->name); }
    ~Counted();
    std::string name;
};

// constinit makes the compiler refuse a slot that would need code to run at startup, so no
// initialization order matters.
constinit ProgramSlot<Counted> slot;

// The value's destructor looks into its own slot: the drop must not hold the slot's lock meanwhile.
Counted::~Counted() {
    // If the slot still gave out the value here, the event would end in " while held" and the
    // comparison would fail.
    events.push_back(std::string("dropped ") + name + (slot.find() ? " while held" : ""));
}

Counted& make(const std::string& name) {
    return slot.get([&] { return std::make_unique<Counted>(name); });
}

}  // namespace

TEST(ProgramSlot, MakesOnFirstUseAndAfreshAfterEachReset) {
    events.clear();
    EXPECT_EQ(slot.find(), nullptr);
    EXPECT_EQ(make("first").name, "first");
    EXPECT_EQ(make("ignored").name, "first");
    EXPECT_EQ(slot.find(), &make("ignored"));
    // Works only when a shared_ptr owns the value, although the maker returned a unique_ptr.
    EXPECT_NE(make("first").shared_from_this(), nullptr);

    ProgramState::reset();
    EXPECT_EQ(slot.find(), nullptr);
    EXPECT_EQ(make("second").name, "second");
    ProgramState::reset();
    // Each making registers one reset, so a reset with nothing made drops nothing.
    ProgramState::reset();

    EXPECT_EQ(events,
              (std::vector<std::string>{"made first", "dropped first", "made second", "dropped second"}));
}

TEST(ProgramSlot, HoldersOfTheValueOutliveAReset) {
    events.clear();
    const std::shared_ptr<Counted> held = make("held").shared_from_this();
    ProgramState::reset();
    EXPECT_EQ(held->name, "held");
    EXPECT_EQ(events, (std::vector<std::string>{"made held"}));
    EXPECT_EQ(make("next").name, "next");
    ProgramState::reset();
}

TEST(ProgramSlot, DefaultMadeValues) {
    constinit static ProgramSlot<int> number;
    number.get() = 7;
    EXPECT_EQ(number.get(), 7);
    ProgramState::reset();
    EXPECT_EQ(number.get(), 0);
    ProgramState::reset();
}
