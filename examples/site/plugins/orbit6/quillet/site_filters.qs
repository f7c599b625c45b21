// A script filter for the example site: upper-cases its input and adds "!".
var shout = function(input) {
    var text = (input && input.rawString) ? input.rawString() : String(input);
    return text.toUpperCase() + "!";
};
shout.filterName = "shout";
shout.isSafe = false;
Library.addFilter("shout");
