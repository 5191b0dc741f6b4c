#pragma once
// The maker's logo screen: "vantreel:0" fading in and out on black, 3.5 s, skippable.
class ContextMenuScreen;

ContextMenuScreen* createMakerLogoScreen();
