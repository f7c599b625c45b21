// What a script filter is handed, written out as JSON.
function stringifyFilter(input, argument) { return JSON.stringify(input) + "/" + JSON.stringify(argument); }
stringifyFilter.filterName = "stringify";
Library.addFilter("stringifyFilter");
