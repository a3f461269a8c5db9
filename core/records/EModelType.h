#pragma once

// What kind of device a MAC belongs to.
enum EModelType {
    ModelTypeSwitch = 0,     // a switch of the maker
    ModelTypeDante = 1,      // a Dante device (also one of the maker's make)
    ModelTypeWlap = 2,       // a wireless access point of the maker
    ModelTypeOtherMaker = 3, // another device of the maker that has a model name
    ModelTypeUnknown = 4     // no 6-byte MAC, another vendor, or no model name
};
