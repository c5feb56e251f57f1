package nl.hollowbrook.programstructure;

/** The base of the classes a program's records become; the flow rows use none. */
public class Record {
}
