# wordfreq: word counts of a generated 7 MB text in a dict.
def main():
    vocabulary = ["alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa"]
    seed = 7
    parts = []
    for _ in range(800000):
        seed = (seed * 1103515245 + 12345) % 2147483648
        bits = seed >> 16
        parts.append(vocabulary[bits % 10] + str((bits >> 4) % 900))
    text = " ".join(parts)
    counts = {}
    total = 0
    for word in text.split(" "):
        total += 1
        counts[word] = counts.get(word, 0) + 1
    best, best_count = None, 0
    for word, count in counts.items():
        if count > best_count or (count == best_count and word < best):
            best, best_count = word, count
    print(total, len(counts), best, best_count)
main()
