// A script library a policy may allow by name.
function shoutFilter(input) { return input.rawString().toUpperCase() + "!"; }
shoutFilter.filterName = "shout";
Library.addFilter("shoutFilter");
