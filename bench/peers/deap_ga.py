"""The lab's default genetic algorithm as a DEAP user writes it, for speed
beside ga_ik_lab: population 10, two 10-bit genes (angles n / 128 radians of
the two links, 5 and 4 long, toward the target (2, 3); a gene is valid up to
804), a roulette wheel of 100 slots on 1 - f / S (the slots that truncation
leaves over go to the first member), two distinct parents, each gene's tail
of 0 to 5 bits swapped, bit-flip mutation 2/100 (both drawn again until the
genes are valid), the best carried over in place of the child whose parent
was worst, stop at distance 0.05. Prints, for seeds FIRST to LAST, the
evaluations, the CPU seconds and the median evaluations to a solution.

    python3 bench/peers/deap_ga.py [FIRST] [LAST]
"""
import math
import random
import statistics
import sys
import time

from deap import base, creator, tools

BITS, LARGEST, POPULATION, SLOTS, STOP = 10, 804, 10, 100, 0.05
MAX_GENERATIONS = 1_000_000

creator.create("Distance", base.Fitness, weights=(-1.0,))
creator.create("Arm", list, fitness=creator.Distance)


def number(bits):
    return int("".join(map(str, bits)), 2)


def valid(individual):
    return number(individual[:BITS]) <= LARGEST and number(individual[BITS:]) <= LARGEST


def distance(individual):
    first = number(individual[:BITS]) / 128
    second = number(individual[BITS:]) / 128
    x = 5 * math.cos(first) + 4 * math.cos(first + second)
    y = 5 * math.sin(first) + 4 * math.sin(first + second)
    return (math.hypot(2 - x, 3 - y),)


def wheel(population):
    # selRoulette is for fitness to maximise: the wheel of 1 - f / S.
    total = sum(member.fitness.values[0] for member in population)
    owners = []
    for j, member in enumerate(population):
        share = (1 - member.fitness.values[0] / total) / (len(population) - 1)
        owners += [j] * int(SLOTS * share)
    return owners + [0] * (SLOTS - len(owners))


def tail_swap(a, b):
    for start in (0, BITS):
        while True:
            tail = random.randrange(6)
            end = start + BITS
            a[end - tail:end], b[end - tail:end] = b[end - tail:end], a[end - tail:end]
            if valid(a) and valid(b):
                break
            a[end - tail:end], b[end - tail:end] = b[end - tail:end], a[end - tail:end]
    return a, b


def mutate(individual):
    while True:
        tools.mutFlipBit(individual, indpb=0.02)
        if valid(individual):
            return (individual,)


def random_arm():
    while True:
        individual = toolbox.individual()
        if valid(individual):
            return individual


toolbox = base.Toolbox()
toolbox.register("bit", random.randint, 0, 1)
toolbox.register("individual", tools.initRepeat, creator.Arm, toolbox.bit, 2 * BITS)
toolbox.register("evaluate", distance)
toolbox.register("mate", tail_swap)
toolbox.register("mutate", mutate)


def run(seed):
    """The evaluations the run made and whether it solved."""
    random.seed(seed)
    population = [random_arm() for _ in range(POPULATION)]
    for member in population:
        member.fitness.values = toolbox.evaluate(member)
    evaluations = POPULATION
    for _ in range(MAX_GENERATIONS):
        best = tools.selBest(population, 1)[0]
        if best.fitness.values[0] <= STOP:
            return evaluations, True
        owners = wheel(population)
        children = []
        while len(children) < POPULATION:
            a, b = random.choice(owners), random.choice(owners)
            if a == b:
                continue
            children += toolbox.mate(toolbox.clone(population[a]), toolbox.clone(population[b]))
        for child in children:
            toolbox.mutate(child)
        # The best replaces the child whose parent was worst, as the lab's.
        worst = max(range(POPULATION), key=lambda i: children[i].fitness.values[0])
        children[worst] = toolbox.clone(best)
        for child in children:
            child.fitness.values = toolbox.evaluate(child)
        evaluations += POPULATION
        population = children
    return evaluations, False


def main():
    first = int(sys.argv[1]) if len(sys.argv) > 1 else 1
    last = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    start = time.process_time()
    ends = [run(seed) for seed in range(first, last + 1)]
    seconds = time.process_time() - start
    evaluations = sum(e for e, _ in ends)
    solved = [e for e, s in ends if s]
    print(f"{evaluations} {seconds:.3f} {statistics.median(solved) if solved else 'none'}")


if __name__ == "__main__":
    main()
