// Where the game's arrow and the system pointer are put on each other: the game's placement of
// the system pointer, and the arrow's place when the mouse is taken back.
#include <SDL.h>
#include <gtest/gtest.h>

#include "input/QovInput.h"
#include "platform/win32/Win32Window.h"
#include "support/InputFixture.h"

namespace {

// The mouse device, counting the game's placements of the system pointer.
class PlacementCounter : public IDirectInputDevice8 {
public:
  explicit PlacementCounter(IDirectInputDevice8* device) : device(device) {}
  HRESULT SetCooperativeLevel(void* window, DWORD flags) override { return device->SetCooperativeLevel(window, flags); }
  HRESULT SetDataFormat(const DIDATAFORMAT* format) override { return device->SetDataFormat(format); }
  HRESULT SetProperty(DIPROPID property, const DIPROPHEADER* header) override {
    return device->SetProperty(property, header);
  }
  HRESULT Acquire() override { return device->Acquire(); }
  HRESULT Unacquire() override { return device->Unacquire(); }
  HRESULT Poll() override { return device->Poll(); }
  HRESULT GetDeviceState(DWORD size, void* data) override { return device->GetDeviceState(size, data); }
  HRESULT GetObjectInfo(DIDEVICEOBJECTINSTANCEA* info, DWORD object, DWORD how) override {
    return device->GetObjectInfo(info, object, how);
  }
  ULONG Release() override {
    const ULONG left = device->Release();
    delete this;
    return left;
  }
  HRESULT GetPointerState(DIPOINTERSTATE* state) override { return device->GetPointerState(state); }
  HRESULT SetPointerPosition(LONG x, LONG y) override {
    ++placements;
    return device->SetPointerPosition(x, y);
  }
  HRESULT SetPointerConfined(BOOL bConfined) override { return device->SetPointerConfined(bConfined); }

  int placements = 0;

private:
  IDirectInputDevice8* device;
};

}  // namespace

// At a mouse speed other than 1 the game places the system pointer under its arrow; that
// placement comes back as the system pointer's own motion, which must place nothing again: else
// the game places it once more on every such motion, and a placement made after a device's jump
// (a tablet, a remote desktop) but before the jump was read undoes the jump.
TEST(SystemPointerPlacementTest, APlacementsOwnMotionPlacesNothingAgain) {
  InputFixture fixture;
  QovInput* input = fixture.start();
  auto* counter = new PlacementCounter(input->mouseDevice);
  input->mouseDevice = counter;  // released by the input as its device
  for (float speed : {1.5f, 0.5f}) {
    SCOPED_TRACE("mouse speed " + std::to_string(speed));
    input->mouseSpeed = speed;
    counter->placements = 0;
    fixture.motion(10, -20);
    fixture.frame();
    ASSERT_EQ(counter->placements, 1) << "the step's end places the system pointer under the arrow";
    DIPOINTERSTATE placed{};
    ASSERT_TRUE(SUCCEEDED(input->mouseDevice->GetPointerState(&placed)));
    fixture.moveTo(placed.x, placed.y);  // the window system tells of the placement as a motion
    for (int i = 0; i < 4; ++i) fixture.frame();
    EXPECT_EQ(counter->placements, 1) << "the placement's own motion placed the system pointer again";
  }
}

// The mouse was given back at the edge and the focus went before the game read the input again.
// The pointer comes back with no motion the game sees (a tap, a pointer that jumped in) and its
// click brings the focus back: the click alone tells where the pointer stands, and its press is
// read there.
TEST(SystemPointerPlacementTest, AClickWithoutMotionThatBringsTheFocusBackActsWhereItClicks) {
  InputFixture fixture;
  QovInput* input = fixture.start();
  ASSERT_NO_FATAL_FAILURE(fixture.letGoAtTheLeftEdgeAndLoseTheFocus());
  fixture.windowEvent(SDL_WINDOWEVENT_ENTER);
  fixture.button(SDL_BUTTON_LEFT, true, 420, 250);
  simulateFocusChangeForTests(fixture.window, true);
  fixture.expectOneClickReadAt(420.0f, 350.0f);
  EXPECT_TRUE(input->isPointerHeld());
}
