#pragma once
// Fixed tables the catalogue generator draws from: active ingredients with their uses, dosage
// forms, companies and the therapeutic-use keys of the uses guide.
#include <vector>

struct UseKey
{
    const char* english;
    const char* arabic;
};

struct Ingredient
{
    const char* active;       // generic name as the catalogue lists it
    const char* pharmacology; // drug class
    const char* description;  // English; mentions the therapeutic uses
    // Forms and strengths: "CODE strength,strength|CODE strength" (codes in dosageForms()).
    const char* forms;
    double priceLow; // L.E. for a typical pack
    double priceHigh;
    int weight; // how many products carry it, relatively
};

struct DosageForm
{
    const char* code;
    const char* form;       // dosage_form column
    const char* route;      // route column
    const char* nameWord;   // in the English trade name ("tabs", "syrup")
    const char* arabicWord; // in the Arabic name ("قرص", "شراب")
    const char* dose;       // dose column
    int packs[4];           // units per pack to choose from (0 ends the list)
};

const std::vector<UseKey>& useKeys();
const std::vector<Ingredient>& ingredients();
const std::vector<DosageForm>& dosageForms();
const std::vector<const char*>& companies();
